/*
 * Runs a program as administrator through pkexec. The program's absolute path is put in front of
 * its arguments, and pkexec is executed with them. A refusal by pkexec itself, recognised by its
 * exit status together with its own error line, becomes a CommandError carrying cancelledText.
 * Every other result goes through outputOrThrow.
 */
#include "platform/PkexecAdminRunner.h"

#include "platform/SystemTools.h"

#include <cerrno>

namespace {
constexpr std::string_view dismissedLine = "Error executing command as another user: Request dismissed";
constexpr std::string_view notAuthorizedLine = "Error executing command as another user: Not authorized";

// Looks at the start of each line. compare() limits the length to the text that remains, so a
// shorter last fragment never matches.
bool hasLineStarting(const std::string& text, std::string_view start)
{
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, start.size(), start) == 0) return true;
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}
}  // namespace

// With no path given, the usual pkexec is looked up. If that lookup comes back empty, run() throws
// a LaunchError with ENOENT.
PkexecAdminRunner::PkexecAdminRunner(std::string pkexec)
    : pkexec_(pkexec.empty() ? SystemTools::resolve(SystemTools::pkexec) : std::move(pkexec))
{
}

bool PkexecAdminRunner::isRefusal(const ShellRunner::Exit& exit)
{
    // Both the status and pkexec's line must agree, because the program run through pkexec may
    // exit 126 or 127 on its own.
    return (exit.status == 126 && hasLineStarting(exit.err, dismissedLine)) ||
           (exit.status == 127 && hasLineStarting(exit.err, notAuthorizedLine));
}

std::string PkexecAdminRunner::run(const std::string& executable, const std::vector<std::string>& arguments,
                                   ShellRunner::Stopper* stopper)
{
    if (pkexec_.empty()) throw ShellRunner::LaunchError(SystemTools::pkexec, ENOENT);
    // pkexec would look a bare name up in its own PATH; only a full path says which program runs.
    if (executable.empty() || executable.front() != '/') throw ShellRunner::LaunchError(executable, EINVAL);

    std::vector<std::string> pkexecArguments{executable};
    pkexecArguments.insert(pkexecArguments.end(), arguments.begin(), arguments.end());
    const ShellRunner::Exit exit = ShellRunner::execute(pkexec_, pkexecArguments, stopper);
    // A refusal by pkexec is reported as a cancellation rather than as the command's output.
    if (isRefusal(exit)) throw ShellRunner::CommandError(pkexec_, std::string(cancelledText));
    return ShellRunner::outputOrThrow(pkexec_, exit);
}
