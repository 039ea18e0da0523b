// The one way to run something with administrator rights after the user's consent. The shared
// instance asks through pkexec; the administrator scan, maintenance, startup items and snapshots
// all go through it, and tests replace it (setShared) so no password prompt ever appears.
#pragma once

#include "foundation/ShellRunner.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AdminRunner {
public:
    // The error output of a dismissed or refused consent; callers recognise it by either mark.
    static constexpr std::string_view cancelledText = "User canceled. (-128)";

    virtual ~AdminRunner() = default;

    // Runs `executable` (an absolute path) with `arguments`, no shell involved. Returns and throws
    // as ShellRunner::run does: a dismissed or refused prompt is a CommandError whose output is
    // cancelledText; any other failure keeps its own text.
    virtual std::string run(const std::string& executable, const std::vector<std::string>& arguments,
                            ShellRunner::Stopper* stopper = nullptr) = 0;
    // Runs one line through the system shell. Outside values go in through ShellRunner::shellQuote.
    std::string runShellLine(const std::string& line);

    // True when an error text says the administrator prompt was cancelled ("User canceled" or "-128").
    static bool isCancellation(std::string_view message);

    // An administrator job's runner: the shared instance (pkexec unless one was set), taken on the
    // main thread when the job is queued and held by the job until it ends, also when the end of
    // the process resets the shared instances meanwhile. A step that has not begun when the quit
    // begins is not begun: it throws ShellRunner::LaunchError with ECANCELED, the job's "stopped".
    // Asked for off the main thread, it installs and reads nothing: every step is stopped.
    static std::shared_ptr<AdminRunner> held();
    // Puts `runner` in place of the shared instance until the shared instances are reset.
    static void setShared(std::unique_ptr<AdminRunner> runner);
};
