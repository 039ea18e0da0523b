/*
 * Tests the developer-cache cleanup service: detecting each tool, measuring its cache folders, the
 * detail and result texts it shows, and pruning either by running the tool's own clean command or
 * by emptying its cache folders. Each test points program lookup at the fixture's `candidates` map
 * and counts diskSpaceChanged posts; some also install a fake shell runner that answers commands.
 * Because detect() and prune() finish on background work, the fixture's helpers block until the
 * completion callback runs, so the checks after them see the finished state. Several tests put
 * symbolic links in place of cache folders to check that a linked folder is neither measured nor
 * emptied through the link.
 */
#include "devcleanup/DevCleanupService.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "platform/CacheFolder.h"
#include "support/FileTestSupport.h"
#include "support/FullHome.h"
#include "support/Gate.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using TestEnvironment::writeFile;
using Kind = DevCleanupService::Kind;

namespace {
std::string home() { return TestEnvironment::home(); }
// Cache paths below a home folder; tests append them to the test home or to a mounted one, so they
// start with a slash.
const std::string kBrewCache = "/Library/Caches/Homebrew";
const std::string kNpmCache = "/.npm/_cacache";

// Writes an executable script that only exits 0, so the candidate path exists and can be run; when
// a fake runner is installed, it decides what each command returns.
std::string program(const std::string& name)
{
    const std::string path = TestEnvironment::scratch("bin") + "/" + name;
    writeFile(path, "#!/bin/sh\nexit 0\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

class DevCleanup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only program lookup is replaced. `candidates[kind]` inserts and returns an empty list
        // for a kind the test did not set, so that tool is looked for nowhere.
        auto sources = DevCleanupService::defaultSources();
        sources.programCandidates = [this](Kind kind) { return candidates[kind]; };
        service().setSources(sources);
        // The counter lets tests check how many prunes announced a change in disk space; in these
        // tests a failed prune leaves it unchanged.
        NotificationCenter::shared().observe(Notifications::diskSpaceChanged, &context, [this] { ++posts; });
    }

    // Answers commands from `answers` by their first argument ("df", "prune", "cleanup", "cache").
    void fakeCommands()
    {
        // The call log keeps the program's last path component and the second argument, or the
        // first when there is only one: `npm cache clean` is logged as "npm clean". It is shared
        // with the test body, which reads it under the same mutex.
        ShellRunner::setFake([this](const std::string& exe, const std::vector<std::string>& args) {
            std::lock_guard lock(mutex);
            calls.push_back(Paths::lastComponent(exe) + " " + (args.empty() ? "" : args[args.size() > 1 ? 1 : 0]));
            // The key is the first two arguments joined by a space ("system df", "cache clean"),
            // or the lone argument; a command with no entry succeeds with empty output.
            const auto it = answers.find(args.empty() ? "" : args[0] + (args.size() > 1 ? " " + args[1] : ""));
            return it == answers.end() ? ShellRunner::Result::success("") : it->second;
        });
    }

    static DevCleanupService& service() { return DevCleanupService::shared(); }
    static const DevCleanupService::Tool& tool(Kind kind) { return service().tool(kind); }

    // ASSERT inside a void helper only returns from the helper, so after a timeout the calling
    // test goes on and fails on its later checks.
    void detect()
    {
        bool done = false;
        service().detect([&] { done = true; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
    }

    void prune(Kind kind)
    {
        bool done = false;
        service().prune(kind, [&] { done = true; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
    }

    // Program paths offered per tool kind; a kind's candidates are tried in order, as the npm
    // entry in ProgramsRunTheirOwnCleanups shows.
    std::map<Kind, std::vector<std::string>> candidates;
    std::map<std::string, ShellRunner::Result> answers;
    std::vector<std::string> calls;
    std::mutex mutex;
    int posts = 0;
    // Receiver for the tests' connections; Qt drops those connections when this object is
    // destroyed with the fixture.
    QObject context;
};

// A failed result whose output the service surfaces: as lastOutput after a prune, or as the
// not-running detail after a probe.
ShellRunner::Result failing(const std::string& output)
{
    return ShellRunner::Result::failure(std::make_shared<ShellRunner::CommandError>("/bin/docker", output));
}
}  // namespace

// Only the docker kind has a candidate, and it does not exist. changed must fire at least once
// while detection is under way, and with no cache folders in the home the estimate is 0.
TEST_F(DevCleanup, NothingInstalledLeavesEveryToolOut)
{
    candidates[Kind::docker] = {"/nonexistent/docker"};
    bool sawDetecting = false;
    QObject::connect(&service(), &DevCleanupService::changed, &context, [&] { sawDetecting |= service().isDetecting(); });
    detect();
    EXPECT_TRUE(sawDetecting);
    EXPECT_FALSE(service().isDetecting());
    for (const auto& t : service().tools()) EXPECT_FALSE(t.isInstalled) << DevCleanupService::rawValue(t.kind).toStdString();
    EXPECT_EQ(DevCleanupService::quickReclaimableEstimate(), 0u);
}

// The estimate adds all three folders: 512 KiB + 512 KiB + 1000 B = 1,049,576 bytes. Homebrew's
// detail counts only its own two folders (1.00 MB) and uses the "Leftover" wording because no brew
// program is offered.
TEST_F(DevCleanup, LeftoverHomebrewCacheIsFoundMeasuredAndEmptied)
{
    // The macOS cache and the Linux one count together.
    writeFile(home() + kBrewCache + "/downloads/a.tar.gz", std::string(512 * 1024, 'a'));
    writeFile(home() + "/.cache/Homebrew/b.bottle", std::string(512 * 1024, 'b'));
    writeFile(home() + kNpmCache + "/index", std::string(1000, 'n'));
    EXPECT_EQ(DevCleanupService::quickReclaimableEstimate(), 1024u * 1024u + 1000u);
    detect();
    ASSERT_TRUE(tool(Kind::homebrew).isInstalled);
    EXPECT_EQ(tool(Kind::homebrew).detail, QStringLiteral("Leftover cache: 1.00 MB — safe to clear"));

    // Pruning empties both Homebrew folders but keeps the top cache folder itself, and posts one
    // change.
    prune(Kind::homebrew);
    EXPECT_FALSE(tool(Kind::homebrew).lastFailed);
    EXPECT_EQ(tool(Kind::homebrew).lastOutput, QStringLiteral("Removed 1.00 MB of cached downloads"));
    EXPECT_TRUE(Paths::isDirectory(home() + kBrewCache));
    EXPECT_TRUE(std::filesystem::is_empty(home() + kBrewCache));
    EXPECT_TRUE(std::filesystem::is_empty(home() + "/.cache/Homebrew"));
    EXPECT_EQ(posts, 1);
    // Found once, it stays listed; the detail says the cache is clean now.
    EXPECT_TRUE(tool(Kind::homebrew).isInstalled);
    EXPECT_EQ(tool(Kind::homebrew).detail, QStringLiteral("Cache is clean"));

    // With nothing left to remove, the text changes rather than repeating a 0-byte removal.
    prune(Kind::homebrew);
    EXPECT_EQ(tool(Kind::homebrew).lastOutput, QStringLiteral("Cache already empty"));
}

TEST_F(DevCleanup, ACacheIsEmptiedOnADiskWithNoByteFree)
{
    // In each state of the records, on tmpfs and ext4; the home's owner filled it and cleans it.
    const bool mounted = FullHome::eachRow(FullHome::rowsOf(FullHome::everyState()), [&](const FullHome::Case&, FullHome::Row& row) {
        row.mount();
        const std::string h = row.home();
        // 50 files of 4096 bytes, so the prune has 204,800 bytes to free on a disk that the next
        // steps fill completely.
        for (int i = 0; i < 50; ++i) writeFile(h + kBrewCache + "/downloads/" + std::to_string(i) + ".tar.gz", std::string(4096, 'a'));
        writeFile(h + kNpmCache + "/index", std::string(1000, 'n'));  // another tool's: not chosen
        // The row cannot be run if the disk cannot be filled; the lambda then returns false.
        if (!row.fill()) return false;
        detect();
        EXPECT_TRUE(tool(Kind::homebrew).isInstalled);
        prune(Kind::homebrew);
        EXPECT_FALSE(tool(Kind::homebrew).lastFailed) << tool(Kind::homebrew).lastOutput.value_or(QString()).toStdString();
        // The cache folder itself stays, empty.
        EXPECT_TRUE(Paths::isDirectory(h + kBrewCache));
        EXPECT_TRUE(std::filesystem::is_empty(h + kBrewCache));
        // Only the downloads folder may vanish; the test expects an empty result from
        // expectOnlyChosenGone, and the next start must leave nothing else behind.
        const std::set<std::string> chosen = {h + kBrewCache + "/downloads"};
        EXPECT_TRUE(row.expectOnlyChosenGone(chosen).empty());
        row.expectNextStartLeavesNothing(chosen);
        return true;
    });
    // eachRow's result reports whether mounting worked; where it did not, the test is skipped
    // instead of passing unrun.
    if (!mounted) GTEST_SKIP() << "mounting is not allowed here";
}

TEST_F(DevCleanup, ALinkedCacheFolderIsNotEmptied)
{
    const std::string outside = TestEnvironment::scratch("elsewhere");
    writeFile(outside + "/keep.tgz", std::string(4096, 'k'));
    std::filesystem::create_directories(home() + "/.npm");
    // The npm cache path is a link to a folder outside the home, so the estimate is 0, the prune
    // fails with the linked-folder text, the target's file remains and nothing is posted.
    ASSERT_EQ(::symlink(outside.c_str(), (home() + kNpmCache).c_str()), 0);
    EXPECT_EQ(DevCleanupService::quickReclaimableEstimate(), 0u);
    prune(Kind::npm);
    EXPECT_TRUE(tool(Kind::npm).lastFailed);
    EXPECT_EQ(tool(Kind::npm).lastOutput, CacheFolder::kLinkedText);
    EXPECT_TRUE(Paths::exists(outside + "/keep.tgz"));
    EXPECT_EQ(posts, 0);
}

TEST_F(DevCleanup, ACacheSwappedForALinkOnceListedIsEmptiedThroughWhatWasListed)
{
    const std::string cache = home() + kNpmCache;
    const std::string outside = TestEnvironment::scratch("elsewhere");
    for (const std::string& folder : {cache, outside}) {
        writeFile(folder + "/index-v5/a", std::string(1024, 'a'));
        writeFile(folder + "/content.tgz", std::string(1024, 'c'));
    }
    // Once listed, the cache folder is swapped for a link to a folder of the same names; the real
    // one stays whole beside it.
    CacheFolder::setListedHookForTests([&](const std::string& folder) {
        if (folder != cache) return;
        ASSERT_EQ(::symlink(outside.c_str(), (cache + ".real").c_str()), 0);
        ASSERT_EQ(::renameat2(AT_FDCWD, (cache + ".real").c_str(), AT_FDCWD, cache.c_str(), RENAME_EXCHANGE), 0);
    });
    // The prune must remove the two 1024-byte files from the listed folder, now at ".real" (2.00
    // KB), and must not touch the same-named files behind the link.
    prune(Kind::npm);
    // The hook is global; clearing it keeps later tests free of the swap.
    CacheFolder::setListedHookForTests({});
    EXPECT_FALSE(tool(Kind::npm).lastFailed);
    EXPECT_EQ(tool(Kind::npm).lastOutput, QStringLiteral("Removed 2.00 KB of cached downloads"));
    EXPECT_TRUE(std::filesystem::is_empty(cache + ".real"));
    EXPECT_TRUE(Paths::exists(outside + "/index-v5/a"));
    EXPECT_TRUE(Paths::exists(outside + "/content.tgz"));
}

TEST_F(DevCleanup, ALinkedHomebrewFolderIsPassedOverAndTheRealOneEmptied)
{
    const std::string outside = TestEnvironment::scratch("elsewhere");
    writeFile(outside + "/keep.tar.gz", std::string(300 * 1024, 'k'));
    std::filesystem::create_directories(home() + "/Library/Caches");
    // The macOS Homebrew folder is a link, the Linux one is real: the detail and the prune count
    // only the real folder's 1 MiB, and the result text adds that a linked folder was left alone.
    ASSERT_EQ(::symlink(outside.c_str(), (home() + kBrewCache).c_str()), 0);
    writeFile(home() + "/.cache/Homebrew/b.bottle", std::string(1024 * 1024, 'b'));
    detect();
    ASSERT_TRUE(tool(Kind::homebrew).isInstalled);
    EXPECT_EQ(tool(Kind::homebrew).detail, QStringLiteral("Leftover cache: 1.00 MB — safe to clear"));

    prune(Kind::homebrew);
    EXPECT_FALSE(tool(Kind::homebrew).lastFailed);
    EXPECT_EQ(tool(Kind::homebrew).lastOutput,
              QStringLiteral("Removed 1.00 MB of cached downloads — a linked cache folder was not cleaned"));
    EXPECT_TRUE(std::filesystem::is_empty(home() + "/.cache/Homebrew"));
    EXPECT_TRUE(Paths::exists(outside + "/keep.tar.gz"));
    EXPECT_EQ(tool(Kind::homebrew).detail, QStringLiteral("Cache is clean"));
    // Nothing left in the real folder: nothing removed, the link still left alone.
    prune(Kind::homebrew);
    // With nothing removed, the text carries no note about the link.
    EXPECT_EQ(tool(Kind::homebrew).lastOutput, QStringLiteral("Cache already empty"));
    EXPECT_TRUE(Paths::exists(outside + "/keep.tar.gz"));
}

TEST_F(DevCleanup, OnlyLinkedCacheFoldersAreNotMeasured)
{
    fakeCommands();
    candidates[Kind::npm] = {program("npm")};
    candidates[Kind::homebrew] = {program("brew")};
    const std::string outside = TestEnvironment::scratch("elsewhere");
    writeFile(outside + "/keep.tgz", std::string(4096, 'k'));
    std::filesystem::create_directories(home() + "/.npm");
    std::filesystem::create_directories(home() + "/Library/Caches");
    std::filesystem::create_directories(home() + "/.cache");
    // All three cache folders are links. With programs offered, each detail says the folder was
    // not measured instead of reporting 0 bytes.
    ASSERT_EQ(::symlink(outside.c_str(), (home() + kNpmCache).c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (home() + kBrewCache).c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (home() + "/.cache/Homebrew").c_str()), 0);
    detect();
    EXPECT_EQ(tool(Kind::npm).detail, QStringLiteral("Not measured — the cache folder is a symbolic link"));
    EXPECT_EQ(tool(Kind::homebrew).detail, QStringLiteral("Not measured — the cache folder is a symbolic link"));

    // One real folder beside the links: the detail is that folder's.
    std::filesystem::remove(home() + "/.cache/Homebrew");
    writeFile(home() + "/.cache/Homebrew/b.bottle", std::string(1024 * 1024, 'b'));
    detect();
    // With a brew program offered, the wording is "Download cache", not the "Leftover" text used
    // when only the folder is found.
    EXPECT_EQ(tool(Kind::homebrew).detail, QStringLiteral("Download cache: 1.00 MB"));
}

TEST_F(DevCleanup, NpmsCleanSaysWhatLeftItsCache)
{
    candidates[Kind::npm] = {program("npm")};
    writeFile(home() + kNpmCache + "/content-v2/a", std::string(1024 * 1024, 'a'));
    writeFile(home() + kNpmCache + "/index-v5/b", std::string(1000, 'b'));
    // npm empties its content store and prints nothing.
    bool removeContent = true;
    // Each npm run removes the content store while removeContent is set and prints nothing.
    ShellRunner::setFake([&](const std::string&, const std::vector<std::string>&) {
        if (removeContent) std::filesystem::remove_all(home() + kNpmCache + "/content-v2");
        return ShellRunner::Result::success("");
    });
    detect();
    prune(Kind::npm);
    EXPECT_FALSE(tool(Kind::npm).lastFailed);
    // npm's output is empty, so the 1.00 MB reported matches the bytes the fake took away; the
    // 1000-byte index left behind becomes the new detail.
    EXPECT_EQ(tool(Kind::npm).lastOutput, QStringLiteral("Removed 1.00 MB of cached downloads"));
    EXPECT_EQ(tool(Kind::npm).detail, QStringLiteral("Download cache: 1000 B"));
    // A run that takes nothing away says so.
    removeContent = false;
    prune(Kind::npm);
    EXPECT_EQ(tool(Kind::npm).lastOutput, QStringLiteral("Done — nothing to remove"));
}

TEST_F(DevCleanup, ProgramsRunTheirOwnCleanups)
{
    fakeCommands();
    // The first candidate does not exist; the second is used.
    candidates[Kind::npm] = {"/nonexistent/npm", program("npm")};
    candidates[Kind::homebrew] = {program("brew")};
    answers["cache clean"] = ShellRunner::Result::success("npm WARN using --force\n");
    answers["cleanup"] = ShellRunner::Result::success(
        "Removing: /cache/a.bottle... (1MB)\nRemoving: /cache/b.bottle... (2MB)\n==> This operation has freed approximately 3MB of disk space.\n");
    detect();
    // No cache folders exist, so both tools are found by program alone and read as clean.
    EXPECT_EQ(tool(Kind::npm).detail, QStringLiteral("Cache is clean"));
    EXPECT_EQ(tool(Kind::homebrew).detail, QStringLiteral("Cache is clean"));

    prune(Kind::npm);
    // npm's single output line is kept with its trailing newline dropped; brew's freed-space line
    // is chosen over the earlier removal lines.
    EXPECT_EQ(tool(Kind::npm).lastOutput, QStringLiteral("npm WARN using --force"));
    prune(Kind::homebrew);
    EXPECT_EQ(tool(Kind::homebrew).lastOutput, QStringLiteral("==> This operation has freed approximately 3MB of disk space."));
    EXPECT_EQ(posts, 2);
    std::lock_guard lock(mutex);
    // Exact equality also shows that detection sent no command through the runner for npm or brew.
    EXPECT_EQ(calls, (std::vector<std::string>{"npm clean", "brew cleanup"}));
}

TEST_F(DevCleanup, DockerProbeAndClean)
{
    fakeCommands();
    candidates[Kind::docker] = {program("docker")};
    struct Case {
        ShellRunner::Result probe;
        const char* detail;
    };
    // A size listing is shown with blank lines dropped and lines joined by " · "; blank output
    // means the daemon answered; a failed probe reads as the daemon not running.
    const Case cases[] = {
        {ShellRunner::Result::success("Images: 1.2GB (40%)\n\nContainers: 0B\n"),
         "Reclaimable — Images: 1.2GB (40%) · Containers: 0B"},
        {ShellRunner::Result::success("\n"), "Docker is running"},
        {failing("Cannot connect to the Docker daemon"), "Docker Desktop is not running — start it to prune"},
    };
    for (const Case& c : cases) {
        answers["system df"] = c.probe;
        detect();
        EXPECT_TRUE(tool(Kind::docker).isInstalled);
        EXPECT_EQ(tool(Kind::docker).detail, QString::fromUtf8(c.detail));
    }
    answers["system prune"] = failing("Cannot connect to the Docker daemon");
    // A failed prune reports the command's output and posts nothing; a whitespace-only success
    // reads as nothing removed and is the one post counted.
    prune(Kind::docker);
    EXPECT_TRUE(tool(Kind::docker).lastFailed);
    EXPECT_EQ(tool(Kind::docker).lastOutput, QStringLiteral("Cannot connect to the Docker daemon"));
    answers["system prune"] = ShellRunner::Result::success("   \n");
    prune(Kind::docker);
    EXPECT_FALSE(tool(Kind::docker).lastFailed);
    EXPECT_EQ(tool(Kind::docker).lastOutput, QStringLiteral("Done — nothing to remove"));
    EXPECT_EQ(posts, 1);
}

TEST_F(DevCleanup, HungCommandsAreStoppedAndReportedAsTimedOut)
{
    // The manual clock replaces the shared one, so command timeouts fire only when the test
    // advances it; the script sleeps 600 seconds, so only a timeout ends it.
    ManualClock clock;
    Clock::setShared(&clock);
    const std::string docker = TestEnvironment::scratch("hung") + "/docker";
    writeFile(docker, "#!/bin/sh\nexec sleep 600\n");
    ::chmod(docker.c_str(), 0755);
    candidates[Kind::docker] = {docker};

    bool detected = false;
    service().detect([&] { detected = true; });
    // Advancing by the probe bound ends the Docker probe; a timed-out probe reads as Docker not
    // running.
    clock.advance(DevCleanupService::kProbeTimeout);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return detected; }));
    EXPECT_EQ(tool(Kind::docker).detail, DevCleanupService::kDockerNotRunning);

    bool cleaned = false;
    service().prune(Kind::docker, [&] { cleaned = true; });
    // One unit short of the clean's bound the tool is still running; the final unit ends the
    // clean.
    clock.advance(DevCleanupService::kCleanTimeout - 1);
    EXPECT_TRUE(tool(Kind::docker).isRunning);
    clock.advance(1);  // the clean's bound; then the pass after it has its own
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return tool(Kind::docker).lastOutput.has_value(); }));
    // The detection pass that follows the clean runs its own probe, so the clock must move again
    // before the completion callback fires.
    clock.advance(DevCleanupService::kProbeTimeout);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return cleaned; }));
    EXPECT_TRUE(tool(Kind::docker).lastFailed);
    EXPECT_EQ(tool(Kind::docker).lastOutput, DevCleanupService::kTimedOut);
    Clock::setShared(nullptr);
}

TEST_F(DevCleanup, ACleanEndsOnlyAfterItsDetectionPassAndRunsOnceAtATime)
{
    // The fake waits in gate->pass() until the gate opens, holding the first clean inside its
    // command.
    auto gate = std::make_shared<Gate>();
    int cleans = 0;
    ShellRunner::setFake([gate, &cleans](const std::string&, const std::vector<std::string>&) {
        ++cleans;
        gate->pass();
        return ShellRunner::Result::success("");
    });
    candidates[Kind::npm] = {program("npm")};
    detect();
    std::vector<std::pair<bool, bool>> states;  // (isRunning, isDetecting) at each change
    QObject::connect(&service(), &DevCleanupService::changed, &context,
                     [&] { states.emplace_back(tool(Kind::npm).isRunning, service().isDetecting()); });
    bool first = false, second = false;
    service().prune(Kind::npm, [&] { first = true; });
    // A prune asked for while that tool is still running finishes at once without running
    // anything, as `second` and cleans == 1 show.
    service().prune(Kind::npm, [&] { second = true; });
    EXPECT_TRUE(second);
    gate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return first; }));
    // The pass started while the tool still ran, and ended before it stopped running.
    ASSERT_GE(states.size(), 3u);
    // The last change has neither the tool running nor a pass under way; the one before it has the
    // tool still running with the pass already ended, so the completion follows the pass.
    EXPECT_EQ(states.back(), std::make_pair(false, false));
    EXPECT_EQ(states[states.size() - 2], std::make_pair(true, false));
    EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](auto s) { return s.first && s.second; }));
    EXPECT_EQ(cleans, 1);
}

TEST_F(DevCleanup, OverlappingPassesKeepDetectingUntilTheLastEnds)
{
    // Both passes wait in the Docker probe until the gate opens, so they overlap.
    auto gate = std::make_shared<Gate>();
    ShellRunner::setFake([gate](const std::string&, const std::vector<std::string>&) {
        gate->pass();
        return ShellRunner::Result::success("");
    });
    candidates[Kind::docker] = {program("docker")};
    int falls = 0;
    bool was = false;
    // Counts falls of isDetecting from true to false as seen at each change; exactly one fall
    // means the first pass's end did not clear the flag while the second still ran.
    QObject::connect(&service(), &DevCleanupService::changed, &context, [&] {
        if (was && !service().isDetecting()) ++falls;
        was = service().isDetecting();
    });
    int done = 0;
    service().detect([&] { ++done; });
    service().detect([&] { ++done; });
    EXPECT_TRUE(service().isDetecting());
    gate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done == 2; }));
    EXPECT_EQ(falls, 1);
    EXPECT_FALSE(service().isDetecting());
    // The probe's empty output reads as Docker running.
    EXPECT_EQ(tool(Kind::docker).detail, DevCleanupService::kDockerRunning);
}

TEST_F(DevCleanup, SummariesAndDetails)
{
    struct Case {
        const char* text;
        const char* summary;
    };
    // A single line is kept; otherwise the last two lines are joined with " · ", unless a total or
    // freed-space line is present, matched regardless of case, in which case the last such line is
    // the summary.
    const Case cases[] = {
        {"one line", "one line"},
        {"a\nb\nc", "b · c"},
        {"Total reclaimed space: 1GB\nx\nTotal reclaimed space: 2GB\nbye", "Total reclaimed space: 2GB"},
        {"removed a\n\nThis operation has FREED 3MB\n", "This operation has FREED 3MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DevCleanupService::summarize(QString::fromUtf8(c.text)), QString::fromUtf8(c.summary)) << c.text;
    // The flag chooses the wording: true gives "Download cache" and false the "Leftover … safe to
    // clear" text; 0 bytes reads as clean.
    EXPECT_EQ(DevCleanupService::cacheDetail(0, true), QStringLiteral("Cache is clean"));
    EXPECT_EQ(DevCleanupService::cacheDetail(1024 * 1024, true), QStringLiteral("Download cache: 1.00 MB"));
    EXPECT_EQ(DevCleanupService::cacheDetail(1024 * 1024, false), QStringLiteral("Leftover cache: 1.00 MB — safe to clear"));
}
