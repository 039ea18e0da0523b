#include "kit/KeyRecorderView.h"

#include "kit/KeyCaptureView.h"
#include "kit/KeyCodes.h"

#include <QPointer>
#include <QTimer>

KeyRecorderView::KeyRecorderView(OnKeyRecorded onKeyRecorded, QWidget* parent)
    : QWidget(parent), onKeyRecorded_(std::move(onKeyRecorded)), capture_(new KeyCaptureView(this))
{
    setFixedSize(0, 0);
    capture_->onKeyDown = [this](uint16_t code) { keyDown(code); };
}

QString KeyRecorderView::keyName(uint16_t code) { return KeyCodes::name(code); }

void KeyRecorderView::setRecording(bool recording)
{
    const bool changed = recording != isRecording_;
    isRecording_ = recording;
    capture_->isRecordingActive = recording;
    if (recording) {
        // Focus moves on a later turn, outside the update that asked for it.
        QPointer<KeyCaptureView> view = capture_;
        QTimer::singleShot(0, this, [view] {
            if (view && view->window()) view->setFocus(Qt::OtherFocusReason);
        });
    }
    if (changed) emit recordingChanged(recording);
}

void KeyRecorderView::keyDown(uint16_t code)
{
    if (!isRecording_) return;
    const QString name = keyName(code);
    // Reported on a later turn of the event loop, not inside the key dispatch.
    QTimer::singleShot(0, this, [this, code, name] {
        if (onKeyRecorded_) onKeyRecorded_(code, name);
        setRecording(false);
    });
}
