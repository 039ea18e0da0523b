#include "kit/KeyCaptureView.h"

#include "kit/KeyCodes.h"

#include <QKeyEvent>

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
    // Modifier keys alone are no key press here; everything else stops at this view, also keys
    // the table does not know (reported by nothing) and presses without a callback.
    event->accept();
    const auto code = KeyCodes::virtualKeyCode(*event);
    if (code && onKeyDown) onKeyDown(*code);
}
