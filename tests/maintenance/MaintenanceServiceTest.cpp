/*
 * Each test drives the shared MaintenanceService through two recording fakes and checks the stored
 * outcome for a kind. Privileged commands land in FakeAdminRunner; user-level commands land in the
 * ShellRunner fake, which answers through userAnswer. A disk-space observer counts how often a run
 * announces changed space. run() starts a kind and waits for its completion callback, and only
 * then are the outcome and the two call lists compared. A Gate can hold a user-level command in
 * flight, which is how the test checks that one kind runs at a time.
 */
#include "foundation/NotificationCenter.h"
#include "foundation/ShellRunner.h"
#include "maintenance/MaintenanceService.h"
#include "support/FakeAdminRunner.h"
#include "support/Gate.h"
#include "support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>

using Kind = MaintenanceService::MaintenanceTaskKind;
using Outcome = MaintenanceService::Outcome;

namespace {
// Defaulted equality lets one EXPECT_EQ compare both the executable and the full argument list of
// a recorded command.
struct Call {
    std::string executable;
    std::vector<std::string> arguments;
    bool operator==(const Call&) const = default;
};

class Maintenance : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh fake admin runner for every test; tests read its recorded calls and script it
        // with dismiss(), fail() or succeed().
        admin = &FakeAdminRunner::install();
        // The lock is needed because the service may run this on another thread while the test
        // thread reads the list through users().
        ShellRunner::setFake([this](const std::string& exe, const std::vector<std::string>& args) {
            {
                std::lock_guard lock(mutex);
                userCalls.push_back({exe, args});
            }
            // The call is recorded before the gate, so a command held at the gate already counts
            // in users().
            if (gate) gate->pass();
            return userAnswer(exe);
        });
        // The observation is tied to the fixture's context object; tests compare posts before and
        // after a run to see whether it announced a disk-space change.
        NotificationCenter::shared().observe(Notifications::diskSpaceChanged, &context, [this] { ++posts; });
    }

    // One source that answers true for every kind, so no task ends as unavailable.
    void everythingAvailable() { service().setSources({[](Kind) { return true; }}); }

    static MaintenanceService& service() { return MaintenanceService::shared(); }

    void run(Kind kind)
    {
        bool done = false;
        // The completion callback is what the helper waits on; it is also expected to fire only
        // once the kind has left the running set.
        service().run(kind, [&] { done = true; });
        // An ASSERT here returns only from this helper, not from the calling test.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
        EXPECT_FALSE(service().isRunning(kind));
    }

    // at() throws when the kind has no recorded outcome, so this is read only after a run of that
    // kind.
    Outcome outcome(Kind kind) const { return service().outcomes().at(kind); }

    std::vector<Call> users()
    {
        std::lock_guard lock(mutex);
        // Returns a copy taken under the lock, so callers can index it without holding the mutex.
        return userCalls;
    }

    FakeAdminRunner* admin = nullptr;
    std::mutex mutex;
    std::vector<Call> userCalls;
    // By default every user-level command succeeds with empty output; tests replace this to script
    // failures or specific output.
    std::function<ShellRunner::Result(const std::string&)> userAnswer = [](const std::string&) {
        return ShellRunner::Result::success("");
    };
    // Null unless a test needs to hold a command mid-run.
    std::shared_ptr<Gate> gate;
    int posts = 0;
    QObject context;
};

ShellRunner::Result failing(const std::string& exe, const std::string& output)
{
    // The error carries the output text, and tests expect exactly that text as the failure
    // message.
    return ShellRunner::Result::failure(std::make_shared<ShellRunner::CommandError>(exe, output));
}
}  // namespace

TEST_F(Maintenance, EachKindRunsItsCommandAndReportsItsMessage)
{
    everythingAvailable();
    struct Case {
        Kind kind;
        bool asAdministrator;
        Call call;
        const char* message;
    };
    // The folder is created first because, as the next test shows, the rebuild skips its tool when
    // the folder is missing.
    const std::string applications = TestEnvironment::home() + "/.local/share/applications";
    std::filesystem::create_directories(applications);
    const Case cases[] = {
        {Kind::rebuildSpotlight, true, {"/usr/bin/mdutil", {"-E", "/"}},
         "Re-indexing started — Spotlight rebuilds in the background"},
        {Kind::rebuildLaunchServices, false, {"/usr/bin/update-desktop-database", {applications}},
         "Launch Services database rebuilt"},
        {Kind::flushDNS, true, {"/usr/bin/resolvectl", {"flush-caches"}}, "DNS cache flushed"},
        {Kind::reclaimPurgeable, false, {"/usr/bin/tmutil", {"thinlocalsnapshots", "/", "999999999999", "4"}},
         "Nothing to thin — no snapshots holding space"},
        {Kind::resetQuickLook, false, {"/usr/bin/qlmanage", {"-r", "cache"}}, "QuickLook cache reset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MaintenanceService::rawValue(c.kind).toStdString());
        // The counts carry over across cases, so each case must add exactly one call to exactly
        // one runner.
        const size_t adminBefore = admin->calls().size(), userBefore = users().size();
        run(c.kind);
        EXPECT_EQ(outcome(c.kind), Outcome::success(QString::fromUtf8(c.message)));
        if (c.asAdministrator) {
            ASSERT_EQ(admin->calls().size(), adminBefore + 1);
            EXPECT_EQ(admin->calls().back().executable, c.call.executable);
            EXPECT_EQ(admin->calls().back().arguments, c.call.arguments);
            EXPECT_EQ(users().size(), userBefore);
        } else {
            ASSERT_EQ(users().size(), userBefore + 1);
            EXPECT_EQ(users().back(), c.call);
            EXPECT_EQ(admin->calls().size(), adminBefore);
        }
    }
    // No case posts: the thinning run here gets empty output, which counts as nothing thinned.
    EXPECT_EQ(posts, 0);
}

TEST_F(Maintenance, RebuildingWithoutAnApplicationsFolderSucceedsWithoutRunning)
{
    everythingAvailable();
    // As the real tool does: it fails on a folder that is not there.
    userAnswer = [](const std::string& exe) { return failing(exe, "Could not open directory"); };
    const std::string applications = TestEnvironment::home() + "/.local/share/applications";
    ASSERT_FALSE(std::filesystem::exists(applications));
    run(Kind::rebuildLaunchServices);
    EXPECT_EQ(outcome(Kind::rebuildLaunchServices), Outcome::success("Launch Services database rebuilt"));
    // The failing answer was never reached: a success with no call on either runner shows the tool
    // was skipped.
    EXPECT_TRUE(users().empty());
    EXPECT_TRUE(admin->calls().empty());

    // With the folder there, the tool runs and its failure shows.
    std::filesystem::create_directories(applications);
    run(Kind::rebuildLaunchServices);
    EXPECT_EQ(outcome(Kind::rebuildLaunchServices), Outcome::failure("Could not open directory"));
    // Exactly one call, from the second run; the first run made none.
    EXPECT_EQ(users().size(), 1u);
}

TEST_F(Maintenance, TasksWithoutACounterpartEndAtOnceWithoutAPrompt)
{
    // No mdutil and no tmutil here, whatever the tool table finds.
    for (Kind kind : {Kind::rebuildSpotlight, Kind::reclaimPurgeable}) {
        // No sources are set in this test, so these kinds fail as unavailable without touching
        // either runner.
        run(kind);
        EXPECT_EQ(outcome(kind), Outcome::failure("Not available on this system"));
    }
    EXPECT_TRUE(admin->calls().empty());
    EXPECT_TRUE(users().empty());
    // The thumbnail reset always has its stand-in.
    EXPECT_TRUE(MaintenanceService::defaultSources().isAvailable(Kind::resetQuickLook));
}

TEST_F(Maintenance, FailuresShowTheirTextAndCancelledPromptsSayWhy)
{
    everythingAvailable();
    userAnswer = [](const std::string& exe) { return failing(exe, "cannot write the database"); };
    std::filesystem::create_directories(TestEnvironment::home() + "/.local/share/applications");
    run(Kind::rebuildLaunchServices);
    EXPECT_EQ(outcome(Kind::rebuildLaunchServices), Outcome::failure("cannot write the database"));

    // A dismissed prompt and an admin failure with this error text both end in the same cancelled
    // message.
    admin->dismiss();
    run(Kind::flushDNS);
    EXPECT_EQ(outcome(Kind::flushDNS), Outcome::failure("Cancelled — administrator access is required"));
    admin->fail("execution error: -128");
    run(Kind::rebuildSpotlight);
    EXPECT_EQ(outcome(Kind::rebuildSpotlight), Outcome::failure("Cancelled — administrator access is required"));
}

TEST_F(Maintenance, ThinningReadsTheOutputOfTheRunThatSucceeded)
{
    everythingAvailable();
    struct Case {
        const char* name;
        bool userFails;
        std::string output;
        bool thinned;
    };
    // Only a non-blank line after the header counts as thinned; CR and CRLF line ends are handled,
    // and whitespace-only lines count as blank.
    const Case cases[] = {
        {"no header", false, "Nothing here\n", false},
        {"header only", false, "Thinned local snapshots:\n", false},
        {"header and blank lines", false, "Thinned local snapshots:\n\n  \n", false},
        {"header then CRLF", false, "Thinned local snapshots:\r\n", false},
        {"one snapshot", false, "Thinned local snapshots:\n2024-05-01-101010\n", true},
        {"CR line ends", false, "Thinned local snapshots:\r2024-05-01-101010\r2024-05-02-101010\r", true},
        {"through the administrator", true, "Thinned local snapshots:\n2024-05-01-101010\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int postsBefore = posts;
        const size_t adminBefore = admin->calls().size();
        // When the user-level run fails, the same command is repeated through the administrator,
        // and that run's output is what gets parsed.
        if (c.userFails) {
            userAnswer = [](const std::string& exe) { return failing(exe, "not permitted"); };
            admin->succeed(c.output);
        } else {
            userAnswer = [output = c.output](const std::string&) { return ShellRunner::Result::success(output); };
        }
        run(Kind::reclaimPurgeable);
        EXPECT_EQ(outcome(Kind::reclaimPurgeable).message,
                  c.thinned ? MaintenanceService::kThinnedDone : MaintenanceService::kNothingToThin);
        // A disk-space post happens exactly once per run that thinned something, and never
        // otherwise.
        EXPECT_EQ(posts - postsBefore, c.thinned ? 1 : 0);
        if (c.userFails) {
            ASSERT_EQ(admin->calls().size(), adminBefore + 1);
            EXPECT_EQ(admin->calls().back().executable, "/usr/bin/tmutil");
            EXPECT_EQ(admin->calls().back().arguments,
                      (std::vector<std::string>{"thinlocalsnapshots", "/", "999999999999", "4"}));
        }
    }
    // The administrator run's cancellation is what shows, not the user's failure.
    userAnswer = [](const std::string& exe) { return failing(exe, "not permitted"); };
    admin->dismiss();
    run(Kind::reclaimPurgeable);
    EXPECT_EQ(outcome(Kind::reclaimPurgeable), Outcome::failure(MaintenanceService::kCancelled));
}

TEST_F(Maintenance, AKindRunsOnceAtATimeAndKeepsItsOutcomeUntilTheNextEnds)
{
    everythingAvailable();
    // This completed run leaves a success outcome, which must survive while the next run is held.
    run(Kind::resetQuickLook);
    ASSERT_EQ(users().size(), 1u);
    userAnswer = [](const std::string& exe) { return failing(exe, "busy"); };
    // From here on, each user-level command blocks in the fake until the gate opens.
    gate = std::make_shared<Gate>();

    bool first = false, second = false;
    service().run(Kind::resetQuickLook, [&] { first = true; });
    EXPECT_TRUE(service().isRunning(Kind::resetQuickLook));
    // A second run of a busy kind calls its completion at once and starts no command, while the
    // first run is still pending.
    service().run(Kind::resetQuickLook, [&] { second = true; });
    EXPECT_TRUE(second);
    EXPECT_FALSE(first);
    // The previous outcome stays until the held run ends.
    EXPECT_EQ(outcome(Kind::resetQuickLook), Outcome::success("QuickLook cache reset"));
    // Another kind runs meanwhile.
    EXPECT_FALSE(service().isRunning(Kind::flushDNS));

    // Releasing the gate lets the held command return "busy", and only then is the outcome
    // replaced.
    gate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return first; }));
    // Two commands in all: the earlier run and the held one; the rejected run added none.
    EXPECT_EQ(users().size(), 2u);
    EXPECT_EQ(outcome(Kind::resetQuickLook), Outcome::failure("busy"));
    EXPECT_TRUE(service().running().empty());
}
