#include "foundation/AppLifetime.h"
#include "foundation/SharedInstances.h"
#include "foundation/ShellRunner.h"
#include "platform/AdminRunner.h"
#include "platform/PkexecAdminRunner.h"
#include "support/FakeAdminRunner.h"
#include "support/TestEnvironment.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {
// A stand-in for pkexec: `refusal` is the shell text that answers in its place; without one it
// runs the program it is given, as pkexec does after consent.
std::string standInPkexec(const std::string& refusal)
{
    const std::string path = TestEnvironment::scratch("pkexec") + "/pkexec";
    TestEnvironment::writeFile(path, "#!/bin/sh\n" + refusal + "\nexec \"$@\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

const std::string dismissed =
    "echo 'Error executing command as another user: Request dismissed' >&2; exit 126";
const std::string notAuthorized =
    "printf 'Error executing command as another user: Not authorized\\n\\nThis incident has been reported.\\n' >&2; "
    "exit 127";
const std::string noAgent = "echo 'Error executing command as another user: No authentication agent found.' >&2; exit 127";

ShellRunner::CommandError failureOf(AdminRunner& runner, const std::string& line)
{
    try {
        runner.runShellLine(line);
    } catch (const ShellRunner::CommandError& e) {
        return e;
    }
    ADD_FAILURE() << "no CommandError for: " << line;
    return {"", ""};
}
}  // namespace

TEST(AdminRunner, PkexecRefusalsReadAsACancelledPrompt)
{
    for (const std::string& refusal : {dismissed, notAuthorized}) {
        PkexecAdminRunner runner(standInPkexec(refusal));
        const ShellRunner::CommandError e = failureOf(runner, "true");
        EXPECT_EQ(e.output, AdminRunner::cancelledText);
        EXPECT_TRUE(e.description().contains(QStringLiteral("User canceled")));
        EXPECT_TRUE(e.description().contains(QStringLiteral("-128")));
        EXPECT_TRUE(AdminRunner::isCancellation(e.output));
    }
}

TEST(AdminRunner, OtherFailuresKeepTheirOwnText)
{
    {
        PkexecAdminRunner runner(standInPkexec(noAgent));
        const ShellRunner::CommandError e = failureOf(runner, "true");
        EXPECT_EQ(e.output, "Error executing command as another user: No authentication agent found.");
        EXPECT_FALSE(AdminRunner::isCancellation(e.output));
    }
    // The command itself may end with pkexec's statuses; only pkexec's own words mean a refusal.
    PkexecAdminRunner runner(standInPkexec(""));
    EXPECT_EQ(failureOf(runner, "echo boom >&2; exit 126").output, "boom");
    EXPECT_EQ(failureOf(runner, "echo 'not found' >&2; exit 127").output, "not found");
    EXPECT_EQ(failureOf(runner, "echo 'Error executing command as another user: Request dismissed' >&2; exit 3").output,
              "Error executing command as another user: Request dismissed");
}

TEST(AdminRunner, ShellLinesAndArgumentListsReachTheProgramUnchanged)
{
    PkexecAdminRunner runner(standInPkexec(""));
    const std::string odd = "it's $HOME; `id`";
    EXPECT_EQ(runner.runShellLine("printf %s " + ShellRunner::shellQuote(odd)), odd);
    EXPECT_EQ(runner.run("/bin/sh", {"-c", "printf '%s|' \"$@\"", "sh", odd, "a b"}), odd + "|a b|");

    // pkexec would search its own PATH for a bare name.
    try {
        runner.run("sh", {"-c", "true"});
        ADD_FAILURE() << "a bare program name ran";
    } catch (const ShellRunner::LaunchError& e) {
        EXPECT_EQ(e.errorCode, EINVAL);
    }
    PkexecAdminRunner missing("/nonexistent/pkexec");
    EXPECT_THROW(missing.runShellLine("true"), ShellRunner::LaunchError);
}

TEST(AdminRunner, RunAsAdminGoesThroughTheSharedRunner)
{
    FakeAdminRunner& fake = FakeAdminRunner::install();
    fake.succeed("done\n");
    fake.dismiss();

    const std::string line = "/usr/bin/tmutil thinlocalsnapshots " + ShellRunner::shellQuote("/Volumes/My Disk");
    EXPECT_EQ(ShellRunner::runAsAdmin(line), "done\n");
    EXPECT_EQ(fake.lastShellLine(), line);
    ASSERT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(fake.calls()[0].executable, "/bin/sh");

    QObject context;
    std::optional<ShellRunner::Result> result;
    ShellRunner::runAsAdminAsync("/usr/bin/mdutil -E /", &context, [&](const ShellRunner::Result& r) { result = r; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return result.has_value(); }));
    ASSERT_NE(result->commandError(), nullptr);
    EXPECT_TRUE(AdminRunner::isCancellation(result->commandError()->output));
    EXPECT_EQ(fake.lastShellLine(), "/usr/bin/mdutil -E /");
}

TEST(AdminRunner, AJobKeepsTheRunnerItTookAndBeginsNoStepOnceTheQuitBegan)
{
    // 0 when the step ran, else the errno of the LaunchError that stopped it.
    const auto stopped = [](AdminRunner& runner) {
        try {
            runner.run("/bin/true", {});
        } catch (const ShellRunner::LaunchError& e) {
            return e.errorCode;
        }
        return 0;
    };
    // Taken on the main thread when queued, and held through the end's reset of the shared instances.
    FakeAdminRunner& first = FakeAdminRunner::install();
    const std::shared_ptr<AdminRunner> job = AdminRunner::held();
    SharedInstances::resetAll();
    EXPECT_EQ(stopped(*job), 0);
    EXPECT_EQ(first.calls().size(), 1u);

    // Asked for on a worker: every step is stopped, and the shared runner is not reached.
    FakeAdminRunner& second = FakeAdminRunner::install();
    int onWorker = -1;
    std::thread([&] { onWorker = stopped(*AdminRunner::held()); }).join();
    EXPECT_EQ(onWorker, ECANCELED);

    // A step not begun when the quit begins is not begun.
    const std::shared_ptr<AdminRunner> queued = AdminRunner::held();
    AppLifetime::beginQuit();
    EXPECT_EQ(stopped(*queued), ECANCELED);
    AppLifetime::resetForTests();
    EXPECT_TRUE(second.calls().empty());
}
