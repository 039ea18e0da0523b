// Switching jobs off and on, removing the user's own, and switching off every orphan: the commands
// each change runs, the files it renames, and the sentences a failure leaves.
#include "StartupFixture.h"

#include "platform/FileOperations.h"
#include "platform/SystemTools.h"
#include "support/FileTestSupport.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
using Command = StartupFixture::Command;
using FileTest::exchangeEntries;
using FileTest::swapForLink;

// A file that cannot be opened reads as an empty string, so a missing file and an empty one
// compare the same.
std::string readText(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The launchctl domain of the current user, e.g. "gui/1000" for uid 1000.
std::string uidTarget() { return "gui/" + std::to_string(::getuid()); }

// The pointer goes into the current item list; a scan replaces that list, which is why the tests
// look an item up again after every change.
const StartupItem* byLabel(const StartupItemsService& s, const QString& label)
{
    for (const StartupItem& i : s.items())
        if (i.label == label) return &i;
    return nullptr;
}

// A failed ASSERT_TRUE inside a void helper returns only from the helper, so the calling test goes
// on after a failed scan.
void scan(StartupItemsService& s) { ASSERT_TRUE(await([&](auto done) { s.scan(nullptr, done); })); }

// The arguments of the administrator script after its fixed ones.
std::vector<std::string> adminSteps(const FakeAdminRunner::Call& call)
{
    EXPECT_EQ(call.executable, SystemTools::resolve("/bin/sh"));
    EXPECT_GE(call.arguments.size(), 6u);
    // Stops here so that a short argument list is reported rather than indexed past its end.
    if (call.arguments.size() < 6) return {};
    EXPECT_EQ(call.arguments[0], "-c");
    EXPECT_EQ(call.arguments[2], "sh");
    EXPECT_EQ(call.arguments[3], "");  // no launchctl on this system: nothing at a macOS path runs
    return {call.arguments.begin() + 6, call.arguments.end()};
}

// An administrator runner that runs the command itself (tests run as root), to try the script.
class DirectAdminRunner : public AdminRunner {
public:
    std::string run(const std::string& executable, const std::vector<std::string>& arguments,
                    ShellRunner::Stopper* stopper) override
    {
        return ShellRunner::outputOrThrow(executable, ShellRunner::execute(executable, arguments, stopper));
    }
};
}  // namespace

TEST(StartupChanges, UserAgentOffAndOnRenamesAndAsksLaunchd)
{
    StartupFixture f;
    const std::string path = f.job(f.userAgents, "com.acme.sync.plist", StartupFixture::program(QStringLiteral("true"), QStringLiteral("com.acme.sync")));
    StartupItemsService service(f.roots(), f.sources());
    scan(service);

    // Switching a user agent off unloads it with bootout in the user's gui domain, then renames
    // the file with ".disabled" appended.
    ASSERT_TRUE(await([&](auto done) { service.disable(service.items()[0], done); }));
    EXPECT_EQ(f.commandsOf(StartupItemsService::kLaunchctl), (std::vector<Command>{{"/bin/launchctl", {"bootout", uidTarget(), path}}}));
    EXPECT_FALSE(Paths::exists(path));
    EXPECT_TRUE(Paths::exists(path + ".disabled"));
    ASSERT_EQ(service.items().size(), 1u);
    EXPECT_FALSE(service.items()[0].isEnabled);
    EXPECT_EQ(service.items()[0].label, QStringLiteral("com.acme.sync"));
    EXPECT_FALSE(service.lastError().has_value());  // the missing launchctl is ignored
    EXPECT_FALSE(service.isWorking());

    // Switching it on renames the file back and loads it with bootstrap; the label stays the one
    // read from the job.
    ASSERT_TRUE(await([&](auto done) { service.enable(service.items()[0], done); }));
    EXPECT_TRUE(Paths::exists(path));
    EXPECT_EQ(f.commandsOf(StartupItemsService::kLaunchctl).back(), (Command{"/bin/launchctl", {"bootstrap", uidTarget(), path}}));
    EXPECT_TRUE(service.items()[0].isEnabled);

    // Asking for the state a job is in does nothing at all.
    const auto before = f.commands.size();
    bool done = false;
    service.enable(service.items()[0], [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(service.isWorking());
    EXPECT_EQ(f.commands.size(), before);
}

TEST(StartupChanges, ARenameNeverReplacesAFile)
{
    StartupFixture f;
    const std::string path = f.job(f.userAgents, "a.plist", StartupFixture::program(QStringLiteral("true")));
    // A user's file already sits at the name the rename would use.
    TestEnvironment::writeFile(path + ".disabled", "the user's");
    StartupItemsService service(f.roots(), f.sources());
    scan(service);
    const QUuid id = byLabel(service, QStringLiteral("a"))->id;

    ASSERT_TRUE(await([&](auto done) { service.disable(*byLabel(service, QStringLiteral("a")), done); }));
    // The sentence names the path that was in the way, and the job file and the user's file are
    // both left as they were.
    EXPECT_EQ(service.lastError(), StartupItemsService::kRenameExistsFormat.arg(QString::fromStdString(path + ".disabled")));
    EXPECT_TRUE(Paths::exists(path));
    EXPECT_EQ(readText(path + ".disabled"), "the user's");
    // Read again after the failure, the sentence still there: still on.
    ASSERT_NE(byLabel(service, QStringLiteral("a")), nullptr);
    // A new id shows the failure was followed by a rescan that rebuilt the item list.
    EXPECT_NE(byLabel(service, QStringLiteral("a"))->id, id);
    EXPECT_TRUE(byLabel(service, QStringLiteral("a"))->isEnabled);
    EXPECT_FALSE(service.isScanning());
}

TEST(StartupChanges, SystemJobsAndUnitsGoThroughTheAdministratorWithArgumentsOnly)
{
    StartupFixture f;
    // The apostrophe in the name has to reach the script as a plain argument, because the test
    // expects only the path and its ".disabled" form among the steps.
    const std::string daemon = f.job(f.systemDaemons, "it's.plist", StartupFixture::program(QStringLiteral("true")));
    f.listings[StartupFixture::Scope::user] = "mine.service enabled enabled\n";
    f.listings[StartupFixture::Scope::global] = "shared.service disabled enabled\n";
    f.listings[StartupFixture::Scope::system] = "sys.service enabled enabled\n";
    f.unit(f.userUnits, "mine.service", "[Service]\nExecStart=/usr/bin/true\n");
    f.unit(f.etcUserUnits, "shared.service", "[Service]\nExecStart=/usr/bin/true\n");
    f.unit(f.etcUnits, "sys.service", "[Service]\nExecStart=/usr/bin/true\n");
    StartupItemsService service(f.roots(), f.sources());
    scan(service);

    ASSERT_TRUE(await([&](auto done) { service.disable(*byLabel(service, QStringLiteral("it's")), done); }));
    ASSERT_EQ(f.admin.calls().size(), 1u);
    // A system daemon is switched off by one administrator call whose steps are "disable-job", the
    // source and the target.
    EXPECT_EQ(adminSteps(f.admin.calls()[0]), (std::vector<std::string>{"disable-job", daemon, daemon + ".disabled"}));

    const std::string systemctl = SystemTools::resolve(SystemdUnits::systemctl);
    ASSERT_TRUE(await([&](auto done) { service.disable(*byLabel(service, QStringLiteral("mine.service")), done); }));
    ASSERT_TRUE(await([&](auto done) { service.enable(*byLabel(service, QStringLiteral("shared.service")), done); }));
    ASSERT_TRUE(await([&](auto done) { service.disable(*byLabel(service, QStringLiteral("sys.service")), done); }));
    // Only the user unit runs systemctl directly, with "--" before the unit name so the name
    // cannot be read as an option.
    EXPECT_EQ(f.commandsOf(SystemdUnits::systemctl),
              (std::vector<Command>{{SystemdUnits::systemctl, {"--user", "disable", "--now", "--", "mine.service"}}}));
    const auto calls = f.admin.calls();
    ASSERT_EQ(calls.size(), 3u);
    // Global and system units run systemctl itself through the administrator: "--global" for the
    // shared one, no scope flag and "--now" for the system one.
    EXPECT_EQ(calls[1].executable, systemctl);
    EXPECT_EQ(calls[1].arguments, (std::vector<std::string>{"--global", "enable", "--", "shared.service"}));
    EXPECT_EQ(calls[2].arguments, (std::vector<std::string>{"disable", "--now", "--", "sys.service"}));

    // A dismissed prompt: the sentence after a rescan that shows the unit still on.
    const QUuid id = byLabel(service, QStringLiteral("sys.service"))->id;
    // The fake runner's prompt is dismissed for the next call.
    f.admin.dismiss();
    ASSERT_TRUE(await([&](auto done) { service.disable(*byLabel(service, QStringLiteral("sys.service")), done); }));
    EXPECT_EQ(service.lastError(), StartupItemsService::kCancelledSentence);
    EXPECT_NE(byLabel(service, QStringLiteral("sys.service"))->id, id);
    EXPECT_TRUE(byLabel(service, QStringLiteral("sys.service"))->isEnabled);
    EXPECT_FALSE(service.isWorking());

    // A failing user unit leaves its own words.
    f.failingCommand = std::vector<std::string>{"--user", "enable", "--now", "--", "mine.service"};
    // The unit is really on; marking the copy off makes enable() act instead of returning at once.
    StartupItem mine = *byLabel(service, QStringLiteral("mine.service"));
    mine.isEnabled = false;
    ASSERT_TRUE(await([&](auto done) { service.enable(mine, done); }));
    // The expected sentence is the text the fixture's failing command gives, not one of the
    // service's own sentences.
    EXPECT_EQ(service.lastError(), QStringLiteral("Failed to disable"));
}

TEST(StartupChanges, AHalfAppliedSwitchShowsBothTheErrorAndTheUnitsTrueState)
{
    // Without a running user manager, "disable --now" disables the unit on disk, then fails.
    StartupFixture f;
    f.listings[StartupFixture::Scope::user] = "mine.service enabled enabled\n";
    f.unit(f.userUnits, "mine.service", "[Service]\nExecStart=/usr/bin/true\n");
    StartupItemsService service(f.roots(), f.sources());
    scan(service);
    ASSERT_TRUE(byLabel(service, QStringLiteral("mine.service"))->isEnabled);

    f.failingCommand = std::vector<std::string>{"--user", "disable", "--now", "--", "mine.service"};
    // The listing is updated before the call, so the rescan after the failure finds the unit off.
    f.listings[StartupFixture::Scope::user] = "mine.service disabled enabled\n";
    // Each changed signal records whether a scan is running and whether an error is shown; no
    // record may show both.
    std::vector<std::pair<bool, bool>> published;  // (scanning, error shown) at each change
    QObject::connect(&service, &StartupItemsService::changed,
                     [&] { published.emplace_back(service.isScanning(), service.lastError().has_value()); });
    ASSERT_TRUE(await([&](auto done) { service.disable(*byLabel(service, QStringLiteral("mine.service")), done); }));
    EXPECT_EQ(service.lastError(), QStringLiteral("Failed to disable"));
    EXPECT_FALSE(byLabel(service, QStringLiteral("mine.service"))->isEnabled);
    EXPECT_FALSE(service.isWorking());
    // The error is published only once the rescan has ended.
    ASSERT_FALSE(published.empty());
    for (const auto& [scanning, error] : published) EXPECT_FALSE(scanning && error);
}

TEST(StartupChanges, TheAdministratorScriptMovesWithoutReplacingAndReportsFailures)
{
    StartupFixture f;
    // The shared runner becomes DirectAdminRunner, so the administrator script actually moves
    // files.
    AdminRunner::setShared(std::make_unique<DirectAdminRunner>());
    // The name holds a quote and "$(touch x)"; the check that no "x" appears below shows the name
    // was never run by the shell.
    const std::string quoted = f.job(f.systemDaemons, "it's $(touch x).plist", StartupFixture::program(QStringLiteral("/nowhere/a")));
    const std::string taken = f.job(f.systemDaemons, "taken.plist", StartupFixture::program(QStringLiteral("/nowhere/b")));
    TestEnvironment::writeFile(taken + ".disabled", "kept");
    StartupItemsService service(f.roots(), f.sources());
    scan(service);

    // Both daemons are orphans (their programs are under /nowhere): the first moves, the second
    // fails because its ".disabled" name is taken.
    ASSERT_TRUE(await([&](auto done) { service.disableAllOrphaned(done); }));
    EXPECT_TRUE(Paths::exists(quoted + ".disabled"));  // moved, even though the other step failed
    EXPECT_FALSE(Paths::exists(quoted));
    EXPECT_FALSE(Paths::exists(f.systemDaemons + "/x"));
    EXPECT_TRUE(Paths::exists(taken));
    EXPECT_EQ(readText(taken + ".disabled"), "kept");
    // The sentence names the taken target, and the move of the first daemon is not undone.
    EXPECT_EQ(service.lastError(), StartupItemsService::kRenameExistsFormat.arg(QString::fromStdString(taken + ".disabled")));

    ASSERT_TRUE(await([&](auto done) { service.enable(*byLabel(service, QStringLiteral("it's $(touch x)")), done); }));
    EXPECT_TRUE(Paths::exists(quoted));
    EXPECT_FALSE(service.lastError().has_value());
}

TEST(StartupChanges, RemoveQuarantinesOnlyTheUsersOwn)
{
    StartupFixture f;
    const std::string off = f.job(f.userAgents, "off.plist.disabled", StartupFixture::program(QStringLiteral("true")));
    f.job(f.systemAgents, "sys.plist", StartupFixture::program(QStringLiteral("true")));
    f.listings[StartupFixture::Scope::user] = "mine.service enabled enabled\n";
    const std::string unitFile = f.unit(f.userUnits, "mine.service", "[Service]\nExecStart=/usr/bin/true\n");
    StartupItemsService service(f.roots(), f.sources());
    scan(service);

    // A system job: nothing happens.
    bool done = false;
    // remove() on a system job calls done at once and changes nothing.
    service.remove(*byLabel(service, QStringLiteral("sys")), [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(service.isWorking());

    // A job already switched off is quarantined without a launchctl call, under the service's
    // quarantine category, and leaves the list.
    ASSERT_TRUE(await([&](auto d) { service.remove(*byLabel(service, QStringLiteral("off")), d); }));
    EXPECT_TRUE(f.commandsOf(StartupItemsService::kLaunchctl).empty());  // a disabled job is not unloaded
    EXPECT_FALSE(Paths::exists(off));
    ASSERT_EQ(f.quarantine->items().size(), 1u);
    EXPECT_EQ(f.quarantine->items()[0].categoryName, StartupItemsService::kQuarantineCategory);
    EXPECT_EQ(byLabel(service, QStringLiteral("off")), nullptr);

    // A user unit is disabled with "--now", then the user manager reloads, and the unit file is
    // gone afterwards.
    ASSERT_TRUE(await([&](auto d) { service.remove(*byLabel(service, QStringLiteral("mine.service")), d); }));
    EXPECT_EQ(f.commandsOf(SystemdUnits::systemctl),
              (std::vector<Command>{{SystemdUnits::systemctl, {"--user", "disable", "--now", "--", "mine.service"}},
                                    {SystemdUnits::systemctl, {"--user", "daemon-reload"}}}));
    EXPECT_FALSE(Paths::exists(unitFile));

    // The file is gone already: the entry stays and the sentence says so.
    const std::string gone = f.job(f.userAgents, "gone.plist", StartupFixture::program(QStringLiteral("true")));
    scan(service);
    // The file is deleted after the scan, so quarantining fails; the sentence gives only the file
    // name and the entry stays listed.
    std::filesystem::remove(gone);
    ASSERT_TRUE(await([&](auto d) { service.remove(*byLabel(service, QStringLiteral("gone")), d); }));
    EXPECT_EQ(service.lastError(), StartupItemsService::kQuarantineFailedFormat.arg(QStringLiteral("gone.plist")));
    EXPECT_NE(byLabel(service, QStringLiteral("gone")), nullptr);
}

TEST(StartupChanges, DisableAllOrphanedTakesTheListedTargetsAndRechecksEach)
{
    StartupFixture f;
    const std::string u1 = f.job(f.userAgents, "u1.plist", StartupFixture::program(QStringLiteral("/nowhere/u1")));
    const std::string u2 = f.job(f.userAgents, "u2.plist", StartupFixture::program(QString::fromStdString(f.bin + "/back")));
    f.job(f.userAgents, "u3.plist.disabled", StartupFixture::program(QStringLiteral("/nowhere/u3")));  // off already
    const std::string d1 = f.job(f.systemDaemons, "d1.plist", StartupFixture::program(QStringLiteral("/nowhere/d1")));
    const std::string d2 = f.job(f.systemDaemons, "d2.plist", StartupFixture::program(QStringLiteral("/nowhere/d2")));
    f.listings[StartupFixture::Scope::user] = "mine.service enabled enabled\n";
    f.listings[StartupFixture::Scope::global] = "shared.service enabled enabled\n";
    f.listings[StartupFixture::Scope::system] = "sys.service enabled enabled\n";
    f.unit(f.userUnits, "mine.service", "[Service]\nExecStart=/nowhere/mine\n");
    f.unit(f.etcUserUnits, "shared.service", "[Service]\nExecStart=/nowhere/shared\n");
    f.unit(f.etcUnits, "sys.service", "[Service]\nExecStart=/nowhere/sys\n");
    StartupItemsService service(f.roots(), f.sources());
    scan(service);
    // Eight orphans: u1, u2, u3 (counted even though it is off), d1, d2 and the three units.
    ASSERT_EQ(service.orphanedCount(), 8);

    // u2's program now exists, so the recheck skips it; late.plist was not in the list when the
    // button was pressed and is left alone.
    f.tool("back");  // its program came back after the list was drawn
    f.job(f.userAgents, "late.plist", StartupFixture::program(QStringLiteral("/nowhere/late")));  // not listed when pressed
    ASSERT_TRUE(await([&](auto done) { service.disableAllOrphaned(done); }));

    // Only u1 is unloaded; u3 is already off and u2 has its program again.
    EXPECT_EQ(f.commandsOf(StartupItemsService::kLaunchctl), (std::vector<Command>{{"/bin/launchctl", {"bootout", uidTarget(), u1}}}));
    EXPECT_TRUE(Paths::exists(u1 + ".disabled"));
    EXPECT_TRUE(Paths::exists(u2));
    EXPECT_TRUE(Paths::exists(f.userAgents + "/late.plist"));
    EXPECT_EQ(f.commandsOf(SystemdUnits::systemctl),
              (std::vector<Command>{{SystemdUnits::systemctl, {"--user", "disable", "--now", "--", "mine.service"}}}));
    // All system-side targets share one administrator call, steps in list order: the global unit,
    // both daemons, then the system unit.
    ASSERT_EQ(f.admin.calls().size(), 1u);  // one prompt for every system-side target, in list order
    EXPECT_EQ(adminSteps(f.admin.calls()[0]),
              (std::vector<std::string>{"disable-global", "shared.service", "disable-job", d1, d1 + ".disabled",
                                        "disable-job", d2, d2 + ".disabled", "disable-system", "sys.service"}));
    EXPECT_FALSE(service.isWorking());

    // The fake prompt moved nothing, so the system targets are there again; this time the prompt
    // is dismissed, and the sentence is there after the closing rescan.
    f.admin.dismiss();
    ASSERT_TRUE(await([&](auto done) { service.disableAllOrphaned(done); }));
    // The second run tries again, since the fake runner moved nothing the first time.
    EXPECT_EQ(f.admin.calls().size(), 2u);
    EXPECT_EQ(service.lastError(), StartupItemsService::kCancelledSentence);
}

TEST(StartupChanges, DisableAllOrphanedWithNoEnabledOrphanDoesNothing)
{
    StartupFixture f;
    f.job(f.userAgents, "off.plist.disabled", StartupFixture::program(QStringLiteral("/nowhere/off")));
    StartupItemsService service(f.roots(), f.sources());
    scan(service);
    // The id is kept so the check below can show the item list was not rebuilt.
    const QUuid id = service.items()[0].id;
    ASSERT_EQ(service.orphanedCount(), 1);
    ASSERT_TRUE(await([&](auto done) { service.disableAllOrphaned(done); }));
    // The only orphan is off, so there is no prompt, no change and no rescan.
    EXPECT_EQ(service.items()[0].id, id);  // no rescan
    EXPECT_TRUE(f.admin.calls().empty());
    EXPECT_FALSE(service.isWorking());
}

TEST(StartupChanges, ChangesActOnlyOnTheJobFileTheListingFound)
{
    // Between the listing and the change, or once the change has checked the file: the job file
    // exchanged with the file beside it, or the user's launchd folder swapped for a link to a
    // folder holding a file of the same name. What was swapped in stays as it was.
    enum class Op { disable, remove, disableAllOrphaned };
    enum class Swap { exchanged, exchangedAtTheCheck, folderLinked };
    struct Case {
        const char* name;
        Op op;
        Swap swap;
    };
    const Case cases[] = {
        {"switch off, exchanged", Op::disable, Swap::exchanged},
        {"switch off, exchanged once checked", Op::disable, Swap::exchangedAtTheCheck},
        {"switch off, folder linked", Op::disable, Swap::folderLinked},
        {"remove, exchanged", Op::remove, Swap::exchanged},
        {"remove, exchanged once checked", Op::remove, Swap::exchangedAtTheCheck},
        {"remove, folder linked", Op::remove, Swap::folderLinked},
        {"switch off every orphan, exchanged", Op::disableAllOrphaned, Swap::exchanged},
        {"switch off every orphan, folder linked", Op::disableAllOrphaned, Swap::folderLinked},
    };
    const std::string outside = TestEnvironment::scratch("outside");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scratch folders outlive each fixture, so the quarantine, agents folder, its ".real"
        // sibling and the outside folder are cleared before each case builds its files.
        std::filesystem::remove_all(TestEnvironment::scratch("quarantine"));
        StartupFixture f;
        std::filesystem::remove_all(f.userAgents);
        std::filesystem::remove_all(f.userAgents + ".real");
        std::filesystem::remove_all(outside);
        const std::string job = f.job(f.userAgents, "com.acme.plist", StartupFixture::program(QStringLiteral("/nowhere/acme")));
        TestEnvironment::writeFile(f.userAgents + "/notes.txt", "swapped in");
        TestEnvironment::writeFile(outside + "/com.acme.plist", "swapped in");
        StartupItemsService service(f.roots(), f.sources());
        scan(service);
        ASSERT_EQ(service.items().size(), 1u);
        // The item is copied before the swap, so the change acts on what the listing found.
        const StartupItem listed = service.items()[0];

        // Either the agents folder becomes a link to the outside folder, which holds a file of the
        // same name, or the job file trades places with notes.txt.
        const auto swap = [&] {
            if (c.swap == Swap::folderLinked) swapForLink(f.userAgents, outside);
            else exchangeEntries(job, f.userAgents + "/notes.txt");
        };
        if (c.swap == Swap::exchangedAtTheCheck) {
            // The hook swaps right after the service has checked the job file, between its check
            // and its act.
            FileOperations::setStepHookForTests([&](FileOperations::Step step, const std::string& path) {
                if (step == FileOperations::Step::checked && path == job) swap();
            });
        } else {
            swap();
        }
        switch (c.op) {
        case Op::disable: ASSERT_TRUE(await([&](auto done) { service.disable(listed, done); })); break;
        case Op::remove: ASSERT_TRUE(await([&](auto done) { service.remove(listed, done); })); break;
        case Op::disableAllOrphaned: ASSERT_TRUE(await([&](auto done) { service.disableAllOrphaned(done); })); break;
        }
        // The hook is cleared so later cases and tests run without it.
        FileOperations::setStepHookForTests({});

        // The file now at the listed path, or at the linked folder's path, must keep its content
        // and gain no ".disabled" twin.
        const std::string kept = c.swap == Swap::folderLinked ? outside + "/com.acme.plist" : job;
        EXPECT_EQ(readText(kept), "swapped in");
        EXPECT_FALSE(Paths::exists(kept + ".disabled"));
        // Nothing may reach the quarantine in any case.
        EXPECT_TRUE(f.quarantine->items().empty());
        // The module's own words for a change that did not happen.
        if (c.op == Op::remove) {
            EXPECT_EQ(service.lastError(), StartupItemsService::kQuarantineFailedFormat.arg(QStringLiteral("com.acme.plist")));
        } else if (c.op == Op::disable) {
            // Switching off must give a sentence naming the job file; the streamed text shows the
            // actual sentence if it fails.
            EXPECT_TRUE(service.lastError() && service.lastError()->contains(QStringLiteral("com.acme.plist")))
                << service.lastError().value_or(QString()).toStdString();
        }
    }
}
