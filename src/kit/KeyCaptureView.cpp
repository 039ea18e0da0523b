#include "kit/KeyCaptureView.h"

#include "foundation/Log.h"
#include "kit/KeyCodes.h"

#include <QKeyEvent>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(keysCategory, "com.tarnby.app.keys")
const QString kNoCodeLog = QStringLiteral("Key without a key code not recorded (Qt key 0x%1, scan code %2); still recording");
}  // namespace

KeyCaptureView::KeyCaptureView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
}

void KeyCaptureView::keyPressEvent(QKeyEvent* event)
{
    if (!isRecordingActive) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Everything stops at this view while recording. A modifier alone is no key press; a key
    // without a code is left unrecorded, since any number stored for it would name another key.
    event->accept();
    const auto code = KeyCodes::virtualKeyCode(*event);
    if (!code) {
        if (!KeyCodes::isModifier(event->key()))
            Log::info(keysCategory(), kNoCodeLog.arg(event->key(), 0, 16).arg(event->nativeScanCode()));
        return;
    }
    if (onKeyDown) onKeyDown(*code);
}
