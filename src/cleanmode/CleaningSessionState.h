// Whether a Clean Mode session currently locks the machine's input. The main window hides its
// sidebar while it does, along the motion the change came with. The Clean Mode screen writes it.
// Main thread only.
#pragma once

#include "kit/Motion.h"

#include <QObject>
#include <optional>

class CleaningSessionState : public QObject {
    Q_OBJECT
public:
    static CleaningSessionState& shared();

    bool isSessionActive() const { return isSessionActive_; }
    // `motion`: how observers move to the new state; none moves them at once.
    void setSessionActive(bool active, std::optional<Motion> motion = std::nullopt);
    // The motion of the latest change.
    const std::optional<Motion>& motion() const { return motion_; }

signals:
    void changed();

private:
    CleaningSessionState() = default;
    bool isSessionActive_ = false;
    std::optional<Motion> motion_;
};
