#include "cleanmode/CleaningSessionState.h"

#include "foundation/SharedInstances.h"

CleaningSessionState& CleaningSessionState::shared()
{
    return SharedHolder<CleaningSessionState>::get([] { return new CleaningSessionState; });
}

void CleaningSessionState::setSessionActive(bool active)
{
    if (isSessionActive_ == active) return;
    isSessionActive_ = active;
    emit changed();
}
