/*
 * Creates one shared instance on first use; each real flip of the flag stores its motion, then
 * signals observers.
 */
#include "cleanmode/CleaningSessionState.h"

#include "foundation/SharedInstances.h"

CleaningSessionState& CleaningSessionState::shared()
{
    return SharedHolder<CleaningSessionState>::get([] { return new CleaningSessionState; });
}

void CleaningSessionState::setSessionActive(bool active, std::optional<Motion> motion)
{
    if (isSessionActive_ == active) return;
    isSessionActive_ = active;
    motion_ = std::move(motion);
    emit changed();
}
