/*
 * Turns Control-key presses into module switches and rescans for the main window. The constructor
 * installs the handler as an application-wide event filter, and the destructor removes it, so
 * eventFilter sees each key event before the focused widget. shortcutKey reduces an event to a key
 * text, modeForKey maps that text to a module, and handleShortcut runs the matching callback on a
 * later turn of the event loop.
 */
#include "shell/KeyboardShortcutHandler.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

KeyboardShortcutHandler::KeyboardShortcutHandler(std::function<void(AppMode)> setAppMode,
                                                 std::function<void()> onRescan, QObject* parent)
    : QObject(parent), setAppMode_(std::move(setAppMode)), onRescan_(std::move(onRescan))
{
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

KeyboardShortcutHandler::~KeyboardShortcutHandler()
{
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

std::optional<QString> KeyboardShortcutHandler::shortcutKey(const QKeyEvent& event)
{
    // Ctrl+2 gives "2", while Ctrl+Shift+2 and a plain 2 both give nullopt.
    if (!(event.modifiers() & Qt::ControlModifier)) return std::nullopt;
    // With Shift the key types another character ("R", "!", "<"), which is never a shortcut key.
    if (event.modifiers() & Qt::ShiftModifier) return std::nullopt;
    switch (event.key()) {
    case Qt::Key_0: return QStringLiteral("0");
    case Qt::Key_1: return QStringLiteral("1");
    case Qt::Key_2: return QStringLiteral("2");
    case Qt::Key_3: return QStringLiteral("3");
    case Qt::Key_4: return QStringLiteral("4");
    case Qt::Key_5: return QStringLiteral("5");
    case Qt::Key_Comma: return QStringLiteral(",");
    case Qt::Key_R: return QStringLiteral("r");
    default: return std::nullopt;
    }
}

std::optional<AppMode> KeyboardShortcutHandler::modeForKey(const QString& key)
{
    // "r" has no entry, so it yields nullopt here, and handleShortcut then treats it as the rescan
    // key.
    static const std::pair<const char*, AppMode::Case> kTable[] = {
        {"0", AppMode::dashboard}, {"1", AppMode::scanner},    {"2", AppMode::cleaner},
        {"3", AppMode::uninstaller}, {"4", AppMode::duplicates}, {"5", AppMode::quarantine},
        {",", AppMode::settings},
    };
    for (const auto& [text, mode] : kTable)
        if (key == QLatin1String(text)) return AppMode(mode);
    return std::nullopt;
}

void KeyboardShortcutHandler::handleShortcut(const QString& key)
{
    // Deferring lets the key event finish before a mode switch replaces the screen that may be its
    // target. The QPointer check and the empty-function checks make a late or unset callback do
    // nothing.
    QPointer<KeyboardShortcutHandler> self(this);
    if (const auto mode = modeForKey(key)) {
        QTimer::singleShot(0, this, [self, m = *mode] {
            if (self && self->setAppMode_) self->setAppMode_(m);
        });
    } else if (key == QLatin1String("r")) {
        QTimer::singleShot(0, this, [self] {
            if (self && self->onRescan_) self->onRescan_();
        });
    }
}

bool KeyboardShortcutHandler::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only these two event types carry keys; every other event passes on untouched.
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    // Consuming the first delivery (to the window) keeps the key from the focused widget too.
    const auto key = shortcutKey(*static_cast<QKeyEvent*>(event));
    if (!key) return QObject::eventFilter(watched, event);
    // Qt sends ShortcutOverride before the KeyPress of the same key. Claiming it here and acting
    // only on the KeyPress runs each shortcut once.
    if (type == QEvent::ShortcutOverride) {
        // Claiming the override keeps menu shortcuts (Ctrl+R "Rescan") from firing; the key
        // press that follows is handled below.
        event->accept();
        return true;
    }
    handleShortcut(*key);
    // Returning true keeps the press from reaching the focused widget as typed text.
    return true;
}
