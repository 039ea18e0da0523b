// Whether a Clean Mode session currently locks the machine's input. The main window hides its
// sidebar while it does. Main thread only.
#pragma once

#include <QObject>

class CleaningSessionState : public QObject {
    Q_OBJECT
public:
    static CleaningSessionState& shared();

    bool isSessionActive() const { return isSessionActive_; }
    void setSessionActive(bool active);

signals:
    void changed();

private:
    CleaningSessionState() = default;
    bool isSessionActive_ = false;
};
