#include "cleanmode/CleaningUnlock.h"

#include "foundation/AppSettings.h"
#include "kit/KeyCodes.h"

#include <algorithm>
#include <cmath>

CleaningUnlock CleaningUnlock::from(const AppSettings& settings)
{
    return from(settings.cleanModeKeyCode(), settings.cleanModeKeyName(), settings.cleanModeHoldDuration());
}

CleaningUnlock CleaningUnlock::from(uint16_t storedKeyCode, const QString& storedKeyName, double storedHoldSeconds)
{
    CleaningUnlock unlock;
    unlock.holdSeconds = holdSecondsFor(storedHoldSeconds);
    // A code no key produces could never be held: the space bar stands in for it.
    if (KeyCodes::isProducible(storedKeyCode)) {
        unlock.keyCode = storedKeyCode;
        // A blank name would name no key at all.
        unlock.keyName = storedKeyName.trimmed().isEmpty() ? KeyCodes::name(storedKeyCode) : storedKeyName;
    }
    return unlock;
}

double CleaningUnlock::holdSecondsFor(double stored)
{
    if (!std::isfinite(stored)) return kDefaultHoldSeconds;
    return std::clamp(stored, kShortestHoldSeconds, kLongestHoldSeconds);
}

QString CleaningUnlock::keyLabel() const
{
    return keyCode == kSpaceKeyCode ? QStringLiteral("SPACEBAR") : keyName.toUpper();
}

int CleaningUnlock::wholeSeconds() const { return static_cast<int>(std::trunc(holdSeconds)); }

// One pass over the template (several arguments at once), so a name holding "%2" stays as it is.
QString CleaningUnlock::confirmMessage() const
{
    return QStringLiteral("Keyboard and trackpad will be locked.\nHold %1 for %2 seconds to deactivate.")
        .arg(keyLabel(), QString::number(wholeSeconds()));
}

QString CleaningUnlock::introHint() const
{
    return QStringLiteral("Hold %1 for %2 seconds").arg(keyLabel(), QString::number(wholeSeconds()));
}

QString CleaningUnlock::holdBoxHint() const { return QStringLiteral("HOLD %1 TO UNLOCK").arg(keyLabel()); }

QString CleaningUnlock::blackScreenHint() const
{
    return QStringLiteral("Hold %1 for %2s to unlock").arg(keyName.toUpper(), QString::number(wholeSeconds()));
}
