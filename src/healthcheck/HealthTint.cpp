/*
 * Maps each Tint that the health check names for its areas, tips and verdicts to the system colour
 * the screens paint it in.
 */
#include "healthcheck/HealthTint.h"

#include "kit/SystemColors.h"

QColor healthTintColor(HealthScoreService::Tint tint)
{
    using Tint = HealthScoreService::Tint;
    switch (tint) {
    case Tint::blue: return SystemColors::blue();
    case Tint::cyan: return SystemColors::cyan();
    case Tint::green: return SystemColors::green();
    case Tint::mint: return SystemColors::mint();
    case Tint::orange: return SystemColors::orange();
    case Tint::pink: return SystemColors::pink();
    case Tint::purple: return SystemColors::purple();
    case Tint::red: return SystemColors::red();
    case Tint::yellow: return SystemColors::yellow();
    // Gray breaks out of the switch to share the closing return, which also covers any value
    // outside the listed enumerators.
    case Tint::gray: break;
    }
    return SystemColors::gray();
}
