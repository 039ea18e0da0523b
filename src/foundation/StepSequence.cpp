/*
 * Keeps the steps, the next index and the finished callback in one shared State. Every
 * continuation holds a pointer to it, so the State lives until the last continuation is dropped.
 */
#include "foundation/StepSequence.h"

#include <memory>

namespace StepSequence {
namespace {
struct State {
    std::vector<Step> steps;
    size_t next = 0;
    std::function<void()> finished;
};

void advance(const std::shared_ptr<State>& state)
{
    if (state->next >= state->steps.size()) {
        if (state->finished) state->finished();
        return;
    }
    // The index advances before the step runs, so a step that calls next at once recurses into the
    // following step.
    const Step& step = state->steps[state->next++];
    step([state] { advance(state); });
}
}  // namespace

void run(std::vector<Step> steps, std::function<void()> finished)
{
    advance(std::make_shared<State>(State{std::move(steps), 0, std::move(finished)}));
}
}  // namespace StepSequence
