// Runs asynchronous steps one after another: each step is handed the continuation that starts the
// next, and `finished` runs after the last. The sequence lives in its continuations, so it runs on
// when whoever started it has gone (the "all" actions of the card screens).
#pragma once

#include <functional>
#include <vector>

namespace StepSequence {
using Step = std::function<void(std::function<void()> next)>;
void run(std::vector<Step> steps, std::function<void()> finished);
}  // namespace StepSequence
