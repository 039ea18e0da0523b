#include "cleanmode/CleaningInputLock.h"

#include "kit/KeyCodes.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

CleaningInputLock::CleaningInputLock(std::function<uint16_t()> unlockKeyCode, QWidget* window, Handlers handlers,
                                     QObject* parent)
    : QObject(parent), unlockKeyCode_(std::move(unlockKeyCode)), window_(window), handlers_(std::move(handlers))
{
    // Never a keyboard or pointer grab: only what the system already delivers to us is held back.
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

CleaningInputLock::~CleaningInputLock() { disengage(); }

void CleaningInputLock::disengage()
{
    pendingRelease_.cancel();
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool CleaningInputLock::swallows(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A modifier alone is no key press on the desktop the lock stands in for.
        return !KeyCodes::isModifier(static_cast<const QKeyEvent&>(event).key());
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<const QMouseEvent&>(event).button();
        return button == Qt::LeftButton || button == Qt::RightButton;
    }
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent&>(event).buttons() == Qt::NoButton;
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

void CleaningInputLock::watchWindow(QObject* watched, const QEvent& event)
{
    if (!window_ || watched != window_ || windowChangeExpected_) return;
    const bool lost = event.type() == QEvent::Hide || event.type() == QEvent::Close ||
                      (event.type() == QEvent::WindowStateChange && window_->isMinimized());
    if (lost && handlers_.windowLost) handlers_.windowLost();
}

bool CleaningInputLock::eventFilter(QObject* watched, QEvent* event)
{
    watchWindow(watched, *event);
    if (!swallows(*event)) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        // Claimed, so no shortcut (menu items, the window's module keys) acts on it.
        event->accept();
        return true;
    }
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const auto code = KeyCodes::virtualKeyCode(*key);
        if (code && *code == unlockKeyCode_()) {
            if (type == QEvent::KeyPress) {
                // A press straight after a release was that release's repeat: the hold goes on.
                pendingRelease_.cancel();
                if (handlers_.unlockKeyDown) handlers_.unlockKeyDown();
            } else if (!key->isAutoRepeat()) {
                // X11 and Wayland pair every auto-repeat press with a release: only a real one counts.
                pendingRelease_.cancel();
                pendingRelease_ = Clock::shared().schedule(kReleaseGraceSeconds, this, [this] {
                    if (handlers_.unlockKeyUp) handlers_.unlockKeyUp();
                });
            }
        }
    }
    return true;
}
