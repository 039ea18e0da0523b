// An administrator runner for tests: records every call and answers from a script instead of
// asking for a password. Install with FakeAdminRunner::install(); it stays until the test ends.
#pragma once

#include "platform/AdminRunner.h"

#include <deque>
#include <mutex>

class FakeAdminRunner : public AdminRunner {
public:
    struct Call {
        std::string executable;
        std::vector<std::string> arguments;
    };

    // Replaces the shared administrator runner for the current test and returns the fake.
    static FakeAdminRunner& install();

    // Answers of the next calls, in order; when none is queued a call returns "".
    void succeed(std::string output);
    void fail(std::string output);  // a CommandError with this output
    void dismiss();                 // the user dismissed the password prompt
    // From now on every call runs its command, with the test's own rights (tests of the real helper).
    void runForReal();

    std::vector<Call> calls() const;
    // The shell line of the last runShellLine() call, or "".
    std::string lastShellLine() const;

    std::string run(const std::string& executable, const std::vector<std::string>& arguments,
                    ShellRunner::Stopper* stopper = nullptr) override;

private:
    struct Answer {
        bool ok;
        std::string output;
    };
    mutable std::mutex mutex_;
    std::deque<Answer> answers_;
    bool forReal_ = false;
    std::vector<Call> calls_;
};
