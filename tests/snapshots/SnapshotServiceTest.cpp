/*
 * Tests SnapshotService in three areas: parsing a snapshot listing into dated entries that each
 * get their own id, running a command with standard output and standard error merged into one
 * pipe, and deleting a snapshot. When the plain deletion fails, the service falls back to an
 * administrator command run through AdminRunner. Failures surface as SnapshotError or LaunchError,
 * both ShellRunner::Error types. Deletion tests inject Tools closures that record each call under
 * a mutex, and a fresh FakeAdminRunner decides how the administrator prompt answers. The
 * asynchronous forms are checked to deliver their callback on the context object's thread.
 */
#include "foundation/NotificationCenter.h"
#include "platform/SystemTools.h"
#include "snapshots/SnapshotService.h"
#include "support/FakeAdminRunner.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

namespace {
using Command = LocalSnapshotTool::Command;

// Builds the expected Date from wall-clock fields in the machine's local zone, which is how parsed
// stamps are read.
Date local(int y, int mo, int d, int h, int mi, int s)
{
    return Date::fromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime));
}

std::string script(const std::string& body)
{
    // The static counter gives every script its own path for the whole run, so a later script
    // never overwrites one still in use; the first call yields ".../scripts/s1".
    static int count = 0;
    const std::string path = TestEnvironment::scratch("scripts") + "/s" + std::to_string(++count);
    // The shebang line plus mode 0755 let the file be run directly as the command's executable.
    TestEnvironment::writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// Returns the description of any ShellRunner::Error thrown by body, or the "(no error)" marker, so
// each case can compare against one QString; other exceptions still propagate.
QString failureText(const std::function<void()>& body)
{
    try {
        body();
    } catch (const ShellRunner::Error& e) {
        return e.description();
    }
    return QStringLiteral("(no error)");
}
}  // namespace

TEST(SnapshotListing, KeepsOnlyReadableNamesNewestFirst)
{
    // Leading and trailing blanks are trimmed and any suffix after the stamp is accepted. Lines
    // are rejected for an empty or absent stamp, month 13, February 30, a one-digit month, a
    // lowercase prefix, or a stamp with no suffix after it.
    const std::string listing =
        "Snapshots for disk /:\n"
        "com.apple.TimeMachine.2024-01-05-102030.local\n"
        "\t  com.apple.TimeMachine.2024-03-01-090000.local \t\n"
        "com.apple.TimeMachine.\n"
        "com.apple.TimeMachine..local\n"
        "com.apple.TimeMachine.2024-13-01-090000.local\n"
        "com.apple.TimeMachine.2024-02-30-090000.local\n"
        "com.apple.TimeMachine.2024-1-05-102030.local\n"
        "com.apple.TimeMachine.2024-01-05-102030.other\n"
        "com.apple.timemachine.2024-04-01-090000.local\n"
        "com.apple.TimeMachine.2024-04-01-090000\r\n";
    const std::vector<SnapshotInfo> snapshots = SnapshotService::parseSnapshots(listing);
    // Of the ten candidate lines only three survive.
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0].name, "com.apple.TimeMachine.2024-03-01-090000.local");
    EXPECT_EQ(snapshots[0].date, local(2024, 3, 1, 9, 0, 0));
    // Equal dates keep the listing's order, each with its own id.
    EXPECT_EQ(snapshots[1].name, "com.apple.TimeMachine.2024-01-05-102030.local");
    // Both 2024-01-05 entries keep their listing order because their dates are equal.
    EXPECT_EQ(snapshots[2].name, "com.apple.TimeMachine.2024-01-05-102030.other");
    EXPECT_EQ(snapshots[1].date, local(2024, 1, 5, 10, 20, 30));
    EXPECT_EQ(snapshots[1].date, snapshots[2].date);
    EXPECT_NE(snapshots[1].id, snapshots[2].id);
    // The volume comes from the header line; a listing carries no sizes.
    for (const SnapshotInfo& s : snapshots) {
        EXPECT_EQ(s.volumeName, "/");
        EXPECT_FALSE(s.size.has_value());
    }

    const std::vector<SnapshotInfo> again = SnapshotService::parseSnapshots(listing);
    EXPECT_EQ(again[0].name, snapshots[0].name);
    // Ids are minted on every parse, so the same name parsed twice gets two different ids.
    EXPECT_NE(again[0].id, snapshots[0].id);
    // A header-only listing or empty input yields no entries rather than an error.
    EXPECT_TRUE(SnapshotService::parseSnapshots("Snapshots for disk /:\n").empty());
    EXPECT_TRUE(SnapshotService::parseSnapshots("").empty());
}

TEST(SnapshotCommand, OnePipeDrainedWhileTheChildRuns)
{
    const SnapshotService service;
    // The four lines come back in write order because both streams share one pipe.
    EXPECT_EQ(service.runCommand(script("echo one; echo two >&2; echo three; echo four >&2"), {}),
              "one\ntwo\nthree\nfour\n");
    // Arguments reach the child as separate argv entries with no shell splitting, so the space and
    // the quote arrive intact.
    EXPECT_EQ(service.runCommand(script("printf '%s|%s' \"$1\" \"$2\""), {"a b", "it's"}), "a b|it's");

    // Far more than a pipe holds, on both streams: nothing lost, nothing stuck.
    const std::string big = service.runCommand(
        script("head -c 3000000 /dev/zero | tr '\\0' x; head -c 2000000 /dev/zero | tr '\\0' y >&2; echo"), {});
    // 3,000,000 'x' plus 2,000,000 'y' plus the final newline gives 5,000,001 bytes, with every
    // 'x' before the first 'y'.
    ASSERT_EQ(big.size(), 5000001u);
    EXPECT_EQ(std::count(big.begin(), big.end(), 'x'), 3000000);
    EXPECT_EQ(big.find('y'), 3000000u);
}

TEST(SnapshotCommand, FailuresCarryThePathAndTheWholeOutput)
{
    const SnapshotService service;
    const struct {
        std::string body;
        // The expected text includes output from both streams.
        std::string output;  // after "' failed: "
    } cases[] = {
        {"exit 3", ""},
        {"echo 'no such snapshot'; echo 'second line' >&2; exit 1", "no such snapshot\nsecond line\n"},
        {"printf 'caf\\351\\n'; exit 2", ""},  // not UTF-8: empty
        {"echo killed; kill -9 $$", "killed\n"},
    };
    // Every case must throw; a normal return is itself a test failure.
    for (const auto& c : cases) {
        const std::string path = script(c.body);
        try {
            service.runCommand(path, {});
            ADD_FAILURE() << c.body;
        } catch (const SnapshotService::SnapshotError& e) {
            EXPECT_EQ(e.path, path);
            EXPECT_EQ(e.output, c.output) << c.body;
            // The description is always "Command '<path>' failed: " followed by the captured
            // output verbatim.
            EXPECT_EQ(e.description(), QString::fromStdString("Command '" + path + "' failed: " + c.output));
        }
    }
    // On success, non-UTF-8 output is likewise returned as an empty string.
    EXPECT_EQ(service.runCommand(script("printf 'caf\\351\\n'"), {}), "");
    // A missing executable raises LaunchError instead of SnapshotError.
    EXPECT_THROW(service.runCommand("/nonexistent/tmutil", {}), ShellRunner::LaunchError);
}

class SnapshotDeletion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each diskSpaceChanged post bumps posts, so a test can check that only successful
        // deletions announce freed space.
        NotificationCenter::shared().observe(Notifications::diskSpaceChanged, &context, [this] { ++posts; });
    }

    // Builds a service whose plain deletion exits with plainStatus and a "No local snapshot dated"
    // message when nonzero. Its administrator lookup returns admin; std::nullopt means no single
    // match, so no prompt is offered.
    SnapshotService service(int plainStatus, std::optional<Command> admin)
    {
        SnapshotService::Tools tools;
        tools.run = [this, plainStatus](const std::string& exe, const std::vector<std::string>& args) {
            // Locks because the asynchronous forms call these closures from another thread.
            std::lock_guard lock(mutex);
            runs.push_back(exe + " " + args.at(0) + " " + args.at(1));
            return ShellRunner::Exit{plainStatus, plainStatus ? "No local snapshot dated '" + args.at(1) + "'\n" : "", {}};
        };
        tools.adminDeletion = [this, admin](const std::string& stamp) {
            std::lock_guard lock(mutex);
            lookups.push_back(stamp);
            return admin;
        };
        return SnapshotService(tools);
    }

    QObject context;
    std::mutex mutex;
    std::vector<std::string> runs;
    std::vector<std::string> lookups;
    int posts = 0;
};

// Covers four roads: plain success, administrator success, a dismissed prompt, and a failure with
// no administrator command to try.
TEST_F(SnapshotDeletion, EachRoad)
{
    const Command admin{"/usr/bin/btrfs", {"subvolume", "delete", "--subvolid", "258", "/"}};
    const std::string stamp = "2024-02-01-080000";
    const std::string notFound = "Command '/usr/bin/tmutil' failed: No local snapshot dated '2024-02-01-080000'\n";
    // A dismissed prompt fails under the admin tool's own path with a cancel message.
    const std::string cancelled = "Command '" + std::string(SystemTools::pkexec) + "' failed: User canceled. (-128)";
    enum class Answer { none, succeed, dismiss };
    const struct {
        const char* road;
        int plainStatus;
        std::optional<Command> adminCommand;
        Answer answer;
        std::string error;  // empty: success
        size_t adminCalls;
    } cases[] = {
        {"plain deletion", 0, admin, Answer::none, "", 0},
        {"administrator", 1, admin, Answer::succeed, "", 1},
        {"dismissed prompt", 1, admin, Answer::dismiss, cancelled, 1},
        {"no single match: no prompt", 1, std::nullopt, Answer::none, notFound, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        // A fresh fake per case keeps calls() counting only this case's administrator runs.
        FakeAdminRunner& fake = FakeAdminRunner::install();
        if (c.answer == Answer::succeed) fake.succeed("Delete subvolume 258\n");
        if (c.answer == Answer::dismiss) fake.dismiss();
        runs.clear();
        posts = 0;
        const QString error =
            failureText([&] { service(c.plainStatus, c.adminCommand).deleteSnapshot(stamp, *AdminRunner::held()); });
        EXPECT_EQ(error, c.error.empty() ? QStringLiteral("(no error)") : QString::fromStdString(c.error));
        // The plain deletion runs exactly once on every road, including the ones that fall back to
        // the administrator.
        EXPECT_EQ(runs, std::vector<std::string>{"/usr/bin/tmutil deletelocalsnapshots " + stamp});
        // The administrator command runs only when the plain deletion failed and a command was
        // found.
        ASSERT_EQ(fake.calls().size(), c.adminCalls);
        if (c.adminCalls) {
            EXPECT_EQ(fake.calls()[0].executable, admin.program);
            EXPECT_EQ(fake.calls()[0].arguments, admin.arguments);
        }
        // Only a successful deletion posts the notification, once; every failure posts nothing.
        EXPECT_EQ(posts, c.error.empty() ? 1 : 0);
    }
}

TEST_F(SnapshotDeletion, AsynchronousFormsAnswerOnTheCallersThread)
{
    FakeAdminRunner& fake = FakeAdminRunner::install();
    // Dismissing the prompt forces the asynchronous deletion down the failing administrator road.
    fake.dismiss();
    const SnapshotService failing = service(1, Command{"/usr/bin/btrfs", {"subvolume", "delete", "--subvolid", "7", "/"}});
    std::optional<QString> error;
    // The callback receives null on success and the error on failure.
    failing.deleteSnapshot("2024-02-01-080000", &context, [&](std::shared_ptr<const ShellRunner::Error> e) {
        EXPECT_EQ(QThread::currentThread(), context.thread());
        error = e ? e->description() : QString();
    });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return error.has_value(); }));
    EXPECT_TRUE(error->contains(QStringLiteral("User canceled")));
    // A failed asynchronous deletion posts nothing either.
    EXPECT_EQ(posts, 0);

    SnapshotService::Tools tools;
    tools.run = [](const std::string&, const std::vector<std::string>&) {
        return ShellRunner::Exit{0, "Snapshots for disk /:\ncom.apple.TimeMachine.2024-01-05-102030.local\n", {}};
    };
    std::optional<SnapshotService::Listing> listing;
    SnapshotService(tools).listSnapshots(&context, [&](const SnapshotService::Listing& l) { listing = l; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return listing.has_value(); }));
    ASSERT_EQ(listing->snapshots.size(), 1u);
    EXPECT_FALSE(listing->error);

    tools.run = [](const std::string&, const std::vector<std::string>&) -> ShellRunner::Exit {
        // A tool that cannot launch must still produce a listing, not a thrown exception.
        throw ShellRunner::LaunchError("/usr/bin/tmutil", ENOENT);
    };
    listing.reset();
    SnapshotService(tools).listSnapshots(&context, [&](const SnapshotService::Listing& l) { listing = l; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return listing.has_value(); }));
    ASSERT_TRUE(listing->error);
    // The listing keeps the exception's concrete type, so callers can tell a launch failure from a
    // command failure.
    EXPECT_TRUE(dynamic_cast<const ShellRunner::LaunchError*>(listing->error.get()));
}
