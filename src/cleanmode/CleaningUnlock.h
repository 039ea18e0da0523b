// The way out of a Clean Mode session as it will really work: the stored key and hold time made
// safe to use, and every text that names them built from what is used. A hold time that is not a
// number, too short or absurdly long, or a key code no key produces, would lock the user in or name
// the wrong way out; the stored values stay untouched. Plain value, made from the settings at use.
#pragma once

#include <QString>
#include <cstdint>

class AppSettings;

struct CleaningUnlock {
    static constexpr uint16_t kSpaceKeyCode = 49;
    static constexpr double kDefaultHoldSeconds = 10.0;
    static constexpr double kShortestHoldSeconds = 3.0;
    static constexpr double kLongestHoldSeconds = 30.0;

    uint16_t keyCode = kSpaceKeyCode;
    QString keyName = QStringLiteral("Space");  // as stored (or "Space" after a fallback)
    double holdSeconds = kDefaultHoldSeconds;

    static CleaningUnlock from(const AppSettings& settings);
    static CleaningUnlock from(uint16_t storedKeyCode, const QString& storedKeyName, double storedHoldSeconds);
    // Not finite: the default; else held to 3…30 s.
    static double holdSecondsFor(double stored);

    // "SPACEBAR" for the space bar, else the key's name in upper case.
    QString keyLabel() const;
    // The hold time in whole seconds.
    int wholeSeconds() const;

    // "Keyboard and trackpad will be locked.\nHold <KEY> for <N> seconds to deactivate."
    QString confirmMessage() const;
    // "Hold <KEY> for <N> seconds"
    QString introHint() const;
    // "HOLD <KEY> TO UNLOCK"
    QString holdBoxHint() const;
    // "Hold <NAME> for <N>s to unlock", the name upper-cased as stored.
    QString blackScreenHint() const;
};
