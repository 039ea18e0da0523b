/*
 * Exercises ShellRunner, which starts a program with an argument vector and returns its standard
 * output, throwing CommandError when the program exits with failure and LaunchError when it cannot
 * be started at all. runAsync hands a Result to a callback on the context object's thread, and a
 * Stopper can end such a run early. shellQuote and adminScript build command text for a shell and
 * for an administrator script, and setFake replaces real program launches until
 * SharedInstances::resetAll drops it. Most tests go through the shell helper, which runs a script
 * under /bin/sh.
 */
#include "foundation/SharedInstances.h"
#include "foundation/ShellRunner.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
const std::string sh = "/bin/sh";

// "sh" fills $0, so the extra values arrive as "$@" starting at $1.
std::string shell(const std::string& script, std::vector<std::string> extra = {})
{
    std::vector<std::string> arguments{"-c", script, "sh"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return ShellRunner::run(sh, arguments);
}

// Returns the caught CommandError; when none is thrown it records a failure and returns an empty
// error so the caller's checks still run.
ShellRunner::CommandError shellFailure(const std::string& script)
{
    try {
        shell(script);
    } catch (const ShellRunner::CommandError& e) {
        return e;
    }
    ADD_FAILURE() << "no CommandError for: " << script;
    return {"", ""};
}
}  // namespace

// 5242880 bytes is exactly 327680 lines of 16 bytes, so every 16-byte slot must hold one whole
// line.
TEST(ShellRunner, SeveralMegabytesOnBothPipesComeBackWhole)
{
    // 3 MB on standard error first: a runner that read only standard output would block the child.
    const std::string out = shell("yes err | head -c 3000000 >&2; yes 0123456789abcde | head -c 5242880");
    ASSERT_EQ(out.size(), 5242880u);
    for (size_t i = 0; i < out.size(); i += 16) ASSERT_EQ(out.compare(i, 16, "0123456789abcde\n"), 0) << "at " << i;
}

TEST(ShellRunner, ExitStatusAndTheMessageOfAFailure)
{
    // command holds the executable, not the script, and output is trimmed standard error.
    const ShellRunner::CommandError e = shellFailure("echo out; echo err >&2; exit 3");
    EXPECT_EQ(e.command, sh);
    EXPECT_EQ(e.output, "err");
    EXPECT_EQ(e.description(), QStringLiteral("'/bin/sh' failed: err"));

    // Without standard error, standard output is the message; both trimmed.
    EXPECT_EQ(shellFailure("printf '  \\t first line\\nlast  \\n\\n'; exit 1").output, "first line\nlast");
    // Standard error that holds only blanks still wins over standard output, and trims to nothing.
    EXPECT_EQ(shellFailure("printf '\\n  \\n' >&2; printf ' out\\n'; exit 1").output, "");
    // No output at all gives an empty message.
    EXPECT_EQ(shellFailure("exit 1").output, "");

    // Success: standard output exactly as written, standard error dropped.
    EXPECT_EQ(shell("printf 'line\\n'; echo warning >&2"), "line\n");
}

TEST(ShellRunner, ArgumentsArePassedOneByOneWithoutAShell)
{
    // The empty argument survives as its own empty field, shown by "||" at the end.
    EXPECT_EQ(shell("printf '%s|' \"$@\"", {"a b", "$HOME", "*", "it's", ""}), "a b|$HOME|*|it's||");
    // echo receives four separate arguments and joins them with spaces; nothing is run as a
    // command.
    EXPECT_EQ(ShellRunner::run("/bin/echo", {"x;", "rm", "-rf", "/"}), "x; rm -rf /\n");
}

TEST(ShellRunner, ProgramsThatCannotStartThrowALaunchError)
{
    // writeFile returns the path; the file lacks execute permission, hence EACCES.
    const std::string notExecutable = TestEnvironment::writeFile(TestEnvironment::scratch("bin") + "/data", "x");
    const std::pair<std::string, int> cases[] = {
        {"/nonexistent/tool", ENOENT},
        {"/usr/bin/tmutil", ENOENT},  // a tool of another system: listed in the table with no program here
        {notExecutable, EACCES},
    };
    // Catching CommandError separately shows the failure was reported as a launch failure rather
    // than as a failed run.
    for (const auto& [program, code] : cases) {
        try {
            ShellRunner::run(program, {});
            ADD_FAILURE() << program << " ran";
        } catch (const ShellRunner::CommandError&) {
            ADD_FAILURE() << program << " gave a CommandError";
        } catch (const ShellRunner::LaunchError& e) {
            EXPECT_EQ(e.executable, program);
            EXPECT_EQ(e.errorCode, code) << program;
            EXPECT_TRUE(e.description().contains(QString::fromStdString(program))) << e.description().toStdString();
        }
    }
    // A NUL would cut the argument short and run something else.
    EXPECT_THROW(ShellRunner::run("/bin/echo", {std::string("a\0b", 3)}), ShellRunner::LaunchError);
}

TEST(ShellRunner, InvalidUtf8ReadsAsEmptyText)
{
    // One invalid byte empties the whole output, not just that byte.
    EXPECT_EQ(shell("printf 'ok\\377\\n'"), "");
    // Valid two-byte sequences pass through unchanged.
    EXPECT_EQ(shell("printf '\\303\\251t\\303\\251'"), "\xC3\xA9t\xC3\xA9");
    // An unreadable standard error leaves standard output as the message.
    EXPECT_EQ(shellFailure("printf 'fallback'; printf '\\300\\200' >&2; exit 2").output, "fallback");
}

TEST(ShellRunner, AChildThatLeavesAGrandchildHoldingThePipeStillReturns)
{
    // The background sleep keeps standard output open long after the shell has ended.
    const std::string out = shell("sleep 600 & echo $!");
    // The shell printed the background job's process id; stoi stops at the newline.
    const pid_t grandchild = std::stoi(out);
    ASSERT_GT(grandchild, 0);
    // Signal 0 only tests that the process exists; had the run waited for the pipe to close, the
    // sleep would have had to end first.
    EXPECT_EQ(::kill(grandchild, 0), 0) << "the run waited for the grandchild";
    ::kill(grandchild, SIGKILL);
}

TEST(ShellRunner, AsyncFormAnswersOnTheContextThread)
{
    QObject context;
    std::optional<ShellRunner::Result> result;
    QThread* answeredOn = nullptr;
    ShellRunner::runAsync(sh, {"-c", "echo out; echo err >&2; exit 3"}, &context, [&](const ShellRunner::Result& r) {
        result = r;
        answeredOn = QThread::currentThread();
    });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return result.has_value(); }));
    // The callback must run on the main thread, which owns context.
    EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread());
    ASSERT_FALSE(result->ok());
    ASSERT_NE(result->commandError(), nullptr);
    EXPECT_EQ(result->commandError()->output, "err");
    // value() rethrows the stored error.
    EXPECT_THROW(result->value(), ShellRunner::CommandError);

    // Cleared so the second wait sees only the new answer.
    result.reset();
    ShellRunner::runAsync("/bin/echo", {"hi"}, &context, [&](const ShellRunner::Result& r) { result = r; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->ok());
    EXPECT_EQ(result->value(), "hi\n");
}

// Commands that end while their answer is being set up: each is answered once, on the main thread,
// never inside the call that started it. With a continuation attached to each command's future, a
// fan-out like this one crashed inside Qt.
TEST(ShellRunner, ManyCommandsStartedAtOnceAreEachAnsweredOnceOnTheMainThread)
{
    // The fake answers at once, without starting processes, so answers race the setup of their
    // delivery.
    ShellRunner::setFake([](const std::string&, const std::vector<std::string>&) { return ShellRunner::Result::success("ok"); });
    QObject context;
    constexpr int kCommands = 5000;
    std::vector<int> answers(kCommands, 0);
    int answered = 0;
    bool onMain = true;
    for (int i = 0; i < kCommands; ++i)
        ShellRunner::runAsync("/bin/true", {}, &context, [&, i](const ShellRunner::Result& r) {
            onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread() && r.ok();
            ++answers[i];
            ++answered;
        });
    // An answer delivered synchronously would have raised this before the loop ended.
    EXPECT_EQ(answered, 0) << "an answer came inside the call that started its command";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return answered >= kCommands; }));
    // Extra event processing lets any duplicate delivery arrive, so it would show up in the counts
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(answered, kCommands);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 1), kCommands);
    EXPECT_TRUE(onMain);
}

TEST(ShellRunner, AStoppedRunEndsEvenWhenTheChildIgnoresSignals)
{
    // Like a helper running as another user: SIGTERM cannot reach it, the closed pipe does.
    const std::string ready = TestEnvironment::scratch("stop") + "/ready";
    // The second script ignores SIGTERM; in both, "$0" is the ready path passed after the script.
    for (const std::string script : {"touch \"$0\"; exec yes", "trap '' TERM; touch \"$0\"; exec yes"}) {
        ::unlink(ready.c_str());
        QObject context;
        auto stopper = std::make_shared<ShellRunner::Stopper>();
        std::optional<ShellRunner::Result> result;
        ShellRunner::runAsync(sh, {"-c", script, ready}, &context, [&](const ShellRunner::Result& r) { result = r; },
                              stopper);
        // Waits until the child is running, so stop() acts on a started process.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return ::access(ready.c_str(), F_OK) == 0; })) << script;
        stopper->stop();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return result.has_value(); })) << script;
        // A stopped run reports a failure carrying a CommandError.
        EXPECT_FALSE(result->ok()) << script;
        EXPECT_NE(result->commandError(), nullptr) << script;
    }
}

TEST(ShellRunner, QuotingForAShellLineKeepsEveryValueWhole)
{
    // Each value is wrapped in single quotes and each ' becomes '\'' : "it's" gives 'it'\''s'.
    const std::pair<std::string, std::string> table[] = {
        {"plain", "'plain'"},
        {"", "''"},
        {"it's", "'it'\\''s'"},
        {"''", "''\\'''\\'''"},
        {"$(rm -rf /); `x` \"y\" \\z", "'$(rm -rf /); `x` \"y\" \\z'"},
    };
    for (const auto& [value, quoted] : table) EXPECT_EQ(ShellRunner::shellQuote(value), quoted) << value;

    // Round trip through a real shell.
    for (const std::string value : {"it's", "a b\tc\nd", "$HOME `id` $(id) \\ \" ' ; | & * ?", "-n", "\xff\xfe"}) {
        // The expectation goes through utf8OrEmpty because output is decoded the same way;
        // "\xff\xfe" is not valid UTF-8, so it comes back empty.
        EXPECT_EQ(ShellRunner::run(sh, {"-c", "printf %s " + ShellRunner::shellQuote(value)}),
                  ShellRunner::utf8OrEmpty(value))
            << value;
    }
}

TEST(ShellRunner, AdministratorScriptEscaping)
{
    // The command sits in double quotes; each backslash is doubled and each double quote gets a
    // backslash, so backslash followed by a quote becomes three backslashes and a quote.
    const std::pair<std::string, std::string> table[] = {
        {"/usr/bin/mdutil -E /", "do shell script \"/usr/bin/mdutil -E /\" with administrator privileges"},
        {"a\\b", "do shell script \"a\\\\b\" with administrator privileges"},
        {"say \"hi\"", "do shell script \"say \\\"hi\\\"\" with administrator privileges"},
        {"\\\"", "do shell script \"\\\\\\\"\" with administrator privileges"},
        {"rm '/tmp/it'\\''s'", "do shell script \"rm '/tmp/it'\\\\''s'\" with administrator privileges"},
    };
    for (const auto& [command, script] : table) EXPECT_EQ(ShellRunner::adminScript(command), script) << command;
}

TEST(ShellRunner, AFakeAnswersInPlaceOfPrograms)
{
    std::vector<std::string> seen;
    ShellRunner::setFake([&](const std::string& executable, const std::vector<std::string>& arguments) {
        seen.push_back(executable);
        // The fake sees executable and arguments and returns a Result in place of running
        // anything.
        if (executable == "/usr/sbin/system_profiler") return ShellRunner::Result::success("fixture\n");
        return ShellRunner::Result::failure(std::make_shared<ShellRunner::CommandError>(executable, "nope"));
    });
    EXPECT_EQ(ShellRunner::run("/usr/sbin/system_profiler", {"SPStorageDataType"}), "fixture\n");
    // A failure Result surfaces from run as a thrown CommandError.
    EXPECT_THROW(ShellRunner::run("/bin/ps", {}), ShellRunner::CommandError);
    EXPECT_EQ(seen, (std::vector<std::string>{"/usr/sbin/system_profiler", "/bin/ps"}));

    // Dropped between tests with the shared instances.
    SharedInstances::resetAll();
    // After the reset the real /bin/echo runs again.
    EXPECT_EQ(ShellRunner::run("/bin/echo", {"real"}), "real\n");
}
