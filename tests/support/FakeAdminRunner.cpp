/*
 * Stands in for the shared administrator runner. install() hands ownership of a new fake to
 * AdminRunner's shared slot and returns a reference to it. succeed(), fail() and dismiss() queue
 * answers that run() takes first in, first out. Every run() call is recorded under one mutex, so a
 * test thread can read calls() while a worker runs commands. runForReal() makes later calls run
 * their command instead of taking answers.
 */
#include "support/FakeAdminRunner.h"

#include "platform/SystemTools.h"

FakeAdminRunner& FakeAdminRunner::install()
{
    auto fake = std::make_unique<FakeAdminRunner>();
    // The reference is taken before the move; the fake then lives in the shared slot, not in this
    // function.
    FakeAdminRunner& ref = *fake;
    AdminRunner::setShared(std::move(fake));
    return ref;
}

void FakeAdminRunner::succeed(std::string output)
{
    std::lock_guard lock(mutex_);
    answers_.push_back({true, std::move(output)});
}

void FakeAdminRunner::fail(std::string output)
{
    std::lock_guard lock(mutex_);
    answers_.push_back({false, std::move(output)});
}

void FakeAdminRunner::dismiss() { fail(std::string(cancelledText)); }

void FakeAdminRunner::runForReal()
{
    std::lock_guard lock(mutex_);
    forReal_ = true;
}

std::vector<FakeAdminRunner::Call> FakeAdminRunner::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::string FakeAdminRunner::lastShellLine() const
{
    std::lock_guard lock(mutex_);
    // Newest first, and only calls whose arguments are exactly "-c" followed by a line count.
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->arguments.size() == 2 && it->arguments[0] == "-c") return it->arguments[1];
    return {};
}

std::string FakeAdminRunner::run(const std::string& executable, const std::vector<std::string>& arguments,
                                 ShellRunner::Stopper* stopper)
{
    std::unique_lock lock(mutex_);
    calls_.push_back({executable, arguments});
    if (forReal_) {
        // Unlocked so a real command that runs long does not block calls() or the queueing of
        // answers.
        lock.unlock();
        return ShellRunner::outputOrThrow(executable, ShellRunner::execute(executable, arguments, stopper));
    }
    // With nothing queued the call succeeds with empty output instead of failing.
    if (answers_.empty()) return {};
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    // A failed answer throws a CommandError naming pkexec with the scripted output; dismiss()
    // queues such a failure whose output is cancelledText.
    if (!answer.ok) throw ShellRunner::CommandError(SystemTools::pkexec, answer.output);
    return answer.output;
}
