// The input lock of a Clean Mode session: one application-wide event filter that swallows the key
// presses and releases, left and right clicks, pointer moves without a button and scrolling that
// reach this application, and reports presses and releases of the unlock key. Mouse-button
// releases, drags, other buttons, gestures, touch and modifier keys pressed alone pass. It also
// watches the main window: hidden, minimized or closed, the session must end rather than leave
// input swallowed where the user cannot see it. Owned by the Clean Mode screen for one session;
// installed last, so it is asked before every other filter (the window's shortcuts included).
#pragma once

#include "foundation/Clock.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

class QEvent;
class QWidget;

class CleaningInputLock : public QObject {
    Q_OBJECT
public:
    // A release of the unlock key counts once this long has passed without a new press: X11
    // marks an auto-repeat's release as real when its press comes late (a busy machine, a server
    // grab), and the hold would start over on every repeat.
    static constexpr double kReleaseGraceSeconds = 0.1;

    struct Handlers {
        std::function<void()> unlockKeyDown;  // every press of the unlock key, repeats included
        std::function<void()> unlockKeyUp;    // a real release (not an auto-repeat's)
        std::function<void()> windowLost;     // the window was hidden, minimized or closed
    };

    CleaningInputLock(std::function<uint16_t()> unlockKeyCode, QWidget* window, Handlers handlers,
                      QObject* parent = nullptr);
    ~CleaningInputLock() override;

    // Whether the lock keeps `event` from the application.
    static bool swallows(const QEvent& event);

    // Stops holding input back at once (the object itself may go later).
    void disengage();

    // While set, the window's hiding is our own doing (a window flag change) and ends nothing.
    void setWindowChangeExpected(bool expected) { windowChangeExpected_ = expected; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow(QObject* watched, const QEvent& event);

    std::function<uint16_t()> unlockKeyCode_;
    QPointer<QWidget> window_;
    Handlers handlers_;
    bool windowChangeExpected_ = false;
    ScheduledToken pendingRelease_;
};
