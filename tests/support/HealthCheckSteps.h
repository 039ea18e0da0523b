// Moves a test clock through a running health check, bounded by the check's own pauses rather than
// by how long a busy machine takes over its measurements.
#pragma once

#include "healthcheck/HealthScoreService.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <functional>

namespace HealthCheckSteps {
// The clock a whole check needs: a pause before each step and one before the result.
constexpr double kCheckSeconds =
    HealthScoreService::kStepCount * HealthScoreService::kStepPause + HealthScoreService::kFinalPause;

// Steps `clock` by `step` until `done`; false once twice a check's pauses (room for what a screen
// schedules beside them) have passed without it.
inline bool stepUntil(ManualClock& clock, double step, const std::function<bool()>& done)
{
    return TestEnvironment::stepUntil(clock, step, 2 * kCheckSeconds, done);
}
}  // namespace HealthCheckSteps
