// The main window's Control-key shortcuts (Control stands for Command here): Ctrl+0…5 and Ctrl+comma
// select a module, Ctrl+R rescans. An application-wide event filter sees each key before the focused
// widget and the menu shortcuts, and consumes the ones it acts on. It lives as long as its owner.
#pragma once

#include "foundation/AppMode.h"

#include <QObject>
#include <functional>
#include <optional>

class QKeyEvent;

class KeyboardShortcutHandler : public QObject {
    Q_OBJECT
public:
    KeyboardShortcutHandler(std::function<void(AppMode)> setAppMode, std::function<void()> onRescan,
                            QObject* parent = nullptr);
    ~KeyboardShortcutHandler() override;

    // The key text a press stands for, as the key would type it without modifiers other than
    // Shift ("1", ",", "r"); nullopt when Control is not held or the key is not a shortcut key.
    static std::optional<QString> shortcutKey(const QKeyEvent& event);
    // The module for a key text, or nullopt ("r" and unknown keys).
    static std::optional<AppMode> modeForKey(const QString& key);

    // Acts on a key text on a later turn of the event loop.
    void handleShortcut(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(AppMode)> setAppMode_;
    std::function<void()> onRescan_;
};
