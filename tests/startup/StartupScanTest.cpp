// The job scan over a fixture home and system: launchd files, systemd units, the cache seed, a
// scan overtaken by a newer one, and orphans judged only by a missing program.
#include "StartupFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {
using Domain = StartupItem::Domain;

// The part of an item these tests compare. The defaulted == and the operator<< below give gtest
// whole-vector comparisons and readable failure messages.
struct Seen {
    std::string label;
    std::optional<std::string> program;
    Domain domain;
    bool enabled;
    bool orphaned;
    bool operator==(const Seen&) const = default;
};
// The domain is printed as its integer value, because Domain has no printer of its own.
std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << s.label << " program=" << s.program.value_or("-") << " domain=" << int(s.domain)
              << " enabled=" << s.enabled << " orphaned=" << s.orphaned;
}
// Keeps the scan's order, so the order in which items come out is part of every expectation.
std::vector<Seen> seen(const std::vector<StartupItem>& items)
{
    std::vector<Seen> out;
    for (const StartupItem& i : items)
        out.push_back({i.label.toStdString(), i.programPath, i.domain, i.isEnabled, i.isOrphaned});
    return out;
}
}  // namespace

TEST(StartupScan, LaunchdFilesInTheThreeFolders)
{
    StartupFixture f;
    // The tool exists inside the fixture, so a job that points at it is never an orphan.
    const std::string tool = f.tool("tool");
    const QString missing = QStringLiteral("/nowhere/bin/agent");
    // The Label key wins over the file name, so this file is listed as com.acme.b.
    f.job(f.userAgents, "b.plist", StartupFixture::program(QString::fromStdString(tool), QStringLiteral("com.acme.b")));
    // A binary job with no Label, whose first argument is a missing absolute path. It is listed as
    // "A" and is orphaned.
    f.job(f.userAgents, "A.plist", {{QStringLiteral("ProgramArguments"), QVariantList{missing, QStringLiteral("--daemon")}}},
          true);
    // A .disabled file that does not parse still appears: it is disabled, labelled from its name,
    // and has no program.
    TestEnvironment::writeFile(f.userAgents + "/a.plist.disabled", "not a property list");
    // Skipped because its name ends in neither .plist nor .plist.disabled.
    TestEnvironment::writeFile(f.userAgents + "/notes.txt", "skipped");
    // With no Label, every ".plist" is removed from the name: "com.acme.plist.agent.plist" becomes
    // "com.acme.agent". Its program is a bare name.
    f.job(f.userAgents, "com.acme.plist.agent.plist", StartupFixture::program(QStringLiteral("sleep")));
    // Holds both Program (missing) and ProgramArguments (the existing tool). Program is taken, so
    // the job is orphaned.
    f.job(f.systemAgents, "both.plist",
          {{QStringLiteral("Program"), missing}, {QStringLiteral("ProgramArguments"), QVariantList{QString::fromStdString(tool)}}});
    // An empty argument list gives no program and therefore no orphan verdict.
    f.job(f.systemAgents, "empty.plist", {{QStringLiteral("ProgramArguments"), QVariantList{}}});
    // The non-string Label falls back to the file name "mixed". The array holds a non-string, so
    // no program is read from it, even though its first element is a path.
    f.job(f.systemAgents, "mixed.plist",
          {{QStringLiteral("Label"), 42}, {QStringLiteral("ProgramArguments"), QVariantList{missing, 7}}});
    // Disabled and orphaned at once: the disabled state does not stop the check for a missing
    // program.
    f.job(f.systemDaemons, "d.plist.disabled", StartupFixture::program(missing, QStringLiteral("com.acme.d")));

    // Items are grouped by domain in the order user agents, system agents, system daemons. Within
    // a group they follow the file names in byte order: "A.plist", "a.plist.disabled", "b.plist",
    // "com.acme…".
    const std::vector<Seen> expected = {
        {"A", missing.toStdString(), Domain::userAgent, true, true},
        {"a", std::nullopt, Domain::userAgent, false, false},  // unreadable: name label, nothing else
        {"com.acme.b", tool, Domain::userAgent, true, false},
        {"com.acme.agent", "sleep", Domain::userAgent, true, false},  // a bare name is never an orphan
        {"both", missing.toStdString(), Domain::systemAgent, true, true},  // Program wins
        {"empty", std::nullopt, Domain::systemAgent, true, false},
        {"mixed", std::nullopt, Domain::systemAgent, true, false},
        {"com.acme.d", missing.toStdString(), Domain::systemDaemon, false, true},
    };
    EXPECT_EQ(seen(StartupItemsService::scanAllDomains(f.roots())), expected);

    // Without the home folder's LaunchAgents the system folders still count.
    std::filesystem::remove_all(f.userAgents);
    // The four system items are both, empty, mixed and com.acme.d.
    EXPECT_EQ(StartupItemsService::scanAllDomains(f.roots()).size(), 4u);
}

TEST(StartupScan, OrphanOnlyWhenTheProgramIsSurelyMissing)
{
    StartupFixture f;
    // The folder and every folder above it are opened to 0755, so the unprivileged run below can
    // walk down to the cases.
    const std::string base = TestEnvironment::scratch("orphans");
    ::chmod(TestEnvironment::scratch("").c_str(), 0755);
    ::chmod((TestEnvironment::scratch("") + "/..").c_str(), 0755);
    ::chmod(base.c_str(), 0755);
    // A plain file, so any path below it fails with ENOTDIR.
    const std::string file = TestEnvironment::writeFile(base + "/file", "");
    // After the chmod to 0700, only its owner may look inside, so the unprivileged run gets EACCES
    // for the tool.
    const std::string locked = TestEnvironment::scratch("orphans/locked");
    TestEnvironment::writeFile(locked + "/tool", "");
    ::chmod(locked.c_str(), 0700);  // root's: nobody cannot look inside
    ::symlink((base + "/loop").c_str(), (base + "/loop").c_str());
    ::symlink("/nowhere", (base + "/dangling").c_str());

    struct Case {
        std::string path;
        bool orphaned;
    };
    // Only ENOENT, ENOTDIR and a link that leads nowhere mean the program is surely missing. A
    // denied lookup, a link loop and a relative path all leave the verdict "not orphaned".
    const std::vector<Case> cases = {
        {base + "/absent", true},          // ENOENT
        {file + "/tool", true},            // ENOTDIR
        {base + "/dangling", true},        // a link to nothing
        {locked + "/tool", false},         // EACCES for nobody: unknown, not missing
        {base + "/loop", false},           // ELOOP
        {"relative/tool", false},
    };
    // The checks run under runUnprivileged so that the locked folder really refuses them. The test
    // expects status 0 from the run when every verdict matched.
    const int status = TestEnvironment::runUnprivileged([&] {
        bool ok = true;
        for (const Case& c : cases)
            if (StartupItemsService::isMissingProgram(c.path) != c.orphaned) {
                // Only the status comes back from the run, so the path of each wrong verdict is
                // written to stderr to show which case failed.
                std::fprintf(stderr, "wrong verdict for %s\n", c.path.c_str());
                ok = false;
            }
        return ok;
    });
    EXPECT_EQ(status, 0);
}

TEST(StartupScan, SystemdUnitsOfTheThreeManagers)
{
    StartupFixture f;
    const std::string tool = f.tool("sync");
    // zeta has files in both the user's folder and the shared /etc folder; the user's own copy
    // wins. The template and the static unit are not expected in the result.
    f.listings[StartupFixture::Scope::user] =
        "zeta.service      enabled  enabled\n"
        "alpha.service     disabled enabled\n"
        "shared.service    enabled  enabled\n"   // its file is in the shared folder: listed once, below
        "tmpl@.service     enabled  enabled\n"   // templates are left out
        "static.service    static   -\n";
    // shared and zeta are listed by both the user and the global manager, yet each appears only
    // once in the result.
    f.listings[StartupFixture::Scope::global] = "shared.service enabled enabled\nzeta.service enabled enabled\n";
    // masked.service has no file, and no entry for it is expected.
    f.listings[StartupFixture::Scope::system] =
        "quoted.service enabled enabled\ncleared.service disabled enabled\nmasked.service masked enabled\n"
        "templated.service enabled enabled\n";
    // Only the first word of ExecStart is the program, so "--now" is dropped.
    f.unit(f.userUnits, "zeta.service", "[Service]\nExecStart=" + tool + " --now\n");
    // The "-" prefix is removed from the program path. The unit is listed as disabled and its
    // program is missing.
    f.unit(f.userDataUnits, "alpha.service", "[Unit]\nDescription=x\n[Service]\nExecStart=-/nowhere/alpha\n");
    f.unit(f.etcUserUnits, "zeta.service", "[Service]\nExecStart=/usr/bin/shared-zeta\n");
    f.unit(f.etcUserUnits, "shared.service", "[Service]\nExecStart=/usr/bin/true\n");
    // System: the /etc file wins over /usr/local; drop-ins apply in name order across folders, and
    // an empty ExecStart= clears what came before.
    f.unit(f.etcUnits, "quoted.service", "[Service]\nExecStart=@\"/opt/my app/run\" name arg\n");
    // Shadowed by the /etc file of the same name, so /lib/ignored never becomes the program.
    f.unit(f.localUnits, "quoted.service", "[Service]\nExecStart=/lib/ignored\n");
    // Drop-ins apply in file-name order, 10-early then 20-new. The empty ExecStart= in 20-new
    // clears first, second and early, and "+/nowhere/replaced \" joined with the next line gives
    // /nowhere/replaced.
    f.unit(f.localUnits, "cleared.service", "[Service]\nExecStart=/usr/bin/first\nExecStart=/usr/bin/second\n");
    f.unit(f.libUnits, "cleared.service.d/20-new.conf", "[Service]\nExecStart=\nExecStart=+/nowhere/replaced \\\n  --flag\n");
    f.unit(f.etcUnits, "cleared.service.d/10-early.conf", "[Service]\nExecStart=/usr/bin/early\n");
    // The %i specifier makes this something other than a plain path, so the file is not checked
    // and the unit is not orphaned.
    f.unit(f.localUnits, "templated.service", "[Service]\nExecStart=/nowhere/%i/tool\n");

    std::vector<Seen> units;
    std::vector<std::string> files;
    // Only units were written here, so every item must carry a unit.
    for (const StartupItem& i : StartupItemsService::scanAllDomains(f.roots())) {
        ASSERT_TRUE(i.unit.has_value());
        units.push_back({i.label.toStdString(), i.programPath, i.domain, i.isEnabled, i.isOrphaned});
        files.push_back(i.plistPath);
    }
    // Within each domain, units are sorted by name, whatever order the listing gave them in. For
    // example, the listing has zeta before alpha, but alpha comes first here.
    const std::vector<Seen> expected = {
        {"alpha.service", "/nowhere/alpha", Domain::userAgent, false, true},
        {"zeta.service", tool, Domain::userAgent, true, false},
        {"shared.service", "/usr/bin/true", Domain::systemAgent, true, false},  // zeta is the user's own
        {"cleared.service", "/nowhere/replaced", Domain::systemDaemon, false, true},
        {"quoted.service", "/opt/my app/run", Domain::systemDaemon, true, true},
        {"templated.service", "/nowhere/%i/tool", Domain::systemDaemon, true, false},  // a specifier is no path
    };
    EXPECT_EQ(units, expected);
    // plistPath holds the unit's file: the data-folder copy for alpha, and the /etc copy for
    // quoted rather than the /usr/local one.
    EXPECT_EQ(files[0], f.userDataUnits + "/alpha.service");
    EXPECT_EQ(files[4], f.etcUnits + "/quoted.service");

    // Units follow the launchd files of their domain.
    f.job(f.systemDaemons, "z.plist", StartupFixture::program(QStringLiteral("true")));
    // The first system daemon is the launchd job z.plist, even though "z" sorts after every unit
    // name: launchd files come before units within a domain.
    const auto items = StartupItemsService::scanAllDomains(f.roots());
    const auto daemon = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.domain == Domain::systemDaemon; });
    ASSERT_NE(daemon, items.end());
    EXPECT_FALSE(daemon->unit.has_value());
}

TEST(StartupScan, SharedAndSystemUnitsOnlyWhenAddedToTheSystem)
{
    StartupFixture f;
    const std::string unit = "[Service]\nExecStart=/usr/bin/true\n";
    const std::string vendor = TestEnvironment::scratch("root/opt/vendor");
    // Not part of the fixture's roots; it is put at the front of the system search further down.
    const std::string runUnits = TestEnvironment::scratch("root/run/systemd/system");
    struct Case {
        std::string name;
        std::vector<std::string> files;           // the unit's files
        std::optional<std::string> linkTo;        // its entry in /etc is a link to this
        bool listed;
    };
    // A system unit is listed only when its own file sits in an added folder with no copy in a
    // distribution folder, or when /etc links to a file outside the distribution's folders.
    // Aliases into the distribution, dangling links and files found only in the run folder are
    // left out.
    const std::vector<Case> system = {
        {"added.service", {f.etcUnits}, std::nullopt, true},
        {"local.service", {f.localUnits}, std::nullopt, true},
        {"networking.service", {f.libUnits}, std::nullopt, false},
        {"udisks.service", {f.usrLibUnits}, std::nullopt, false},
        {"ssh.service", {f.etcUnits, f.usrLibUnits}, std::nullopt, false},  // a full copy of the distribution's
        {"cron.service", {f.localUnits, f.libUnits}, std::nullopt, false},
        {"display-manager.service", {}, f.usrLibUnits + "/gdm.service", false},  // an alias of the distribution's
        {"backup.service", {}, vendor + "/backup.service", true},                // linked from elsewhere
        {"dangling.service", {}, vendor + "/gone.service", false},
        {"transient.service", {runUnits}, std::nullopt, false},
    };
    // The same rule for the shared user manager: a copy in /usr/lib under the same name hides the
    // /etc file.
    const std::vector<Case> global = {
        {"tray.service", {f.etcUserUnits}, std::nullopt, true},
        {"agent.service", {f.localUserUnits}, std::nullopt, true},
        {"pipewire.service", {f.sharedUnits}, std::nullopt, false},
        {"pulse.service", {f.etcUserUnits, f.sharedUnits}, std::nullopt, false},
    };
    f.unit(f.usrLibUnits, "gdm.service", unit);
    f.unit(vendor, "backup.service", unit);
    std::vector<std::string> expected;
    // For each case, writes its files and its /etc link, appends an "enabled" line to the scope's
    // listing, and records the names that should appear.
    auto lay = [&](const std::vector<Case>& cases, StartupFixture::Scope scope, const std::string& linkFolder) {
        for (const Case& c : cases) {
            for (const std::string& folder : c.files) f.unit(folder, c.name, unit);
            if (c.linkTo) {
                // Inside this void lambda, ASSERT_EQ fails the test but leaves only the lambda.
                ASSERT_EQ(::symlink(c.linkTo->c_str(), (linkFolder + "/" + c.name).c_str()), 0);
            }
            f.listings[scope] += c.name + " enabled enabled\n";
            if (c.listed) expected.push_back(c.name);
        }
    };
    f.listings[StartupFixture::Scope::user] = "mine.service enabled enabled\n";
    // Units in the user's own folder skip the added-or-distribution test entirely.
    f.unit(f.userUnits, "mine.service", unit);  // the user's own stay as they are
    expected.push_back("mine.service");
    // Global is laid before system, so `expected` holds the user's unit, then the shared ones,
    // then the system ones, in domain order.
    lay(global, StartupFixture::Scope::global, f.etcUserUnits);
    lay(system, StartupFixture::Scope::system, f.etcUnits);

    StartupItemsService::Roots roots = f.roots();
    // Puts runUnits first in the system search, so the file of transient.service is found there.
    roots.unitPaths.system.insert(roots.unitPaths.system.begin(), runUnits);
    std::vector<std::string> listed;
    for (const StartupItem& i : StartupItemsService::scanAllDomains(roots)) listed.push_back(i.label.toStdString());
    // The scan sorts by name within each domain. Sorting [1,3) turns tray, agent into agent, tray;
    // sorting [3,end) turns added, local, backup into added, backup, local.
    std::sort(expected.begin() + 1, expected.begin() + 3);
    std::sort(expected.begin() + 3, expected.end());
    EXPECT_EQ(listed, expected);
}

TEST(StartupScan, AnInstanceCopiedInFullIsStillTheDistributionsTemplate)
{
    StartupFixture f;
    using Scope = StartupFixture::Scope;
    const std::string unit = "[Service]\nExecStart=/usr/bin/true\n";
    // Templates of the distribution, in a system folder and in the shared user folder.
    f.unit(f.libUnits, "getty@.service", unit);
    f.unit(f.usrLibUnits, "serial-getty@.service", unit);
    f.unit(f.sharedUnits, "pipewire@.service", unit);
    struct Case {
        Scope scope;
        std::string folder;
        std::string name;
        bool added;
    };
    // An instance counts as the distribution's when the template named by the part before "@"
    // exists in a distribution folder of the same scope. A template copied under its own name
    // counts too.
    const Case cases[] = {
        {Scope::system, f.etcUnits, "getty@tty1.service", false},  // as `systemctl edit --full` leaves it
        {Scope::system, f.localUnits, "serial-getty@ttyS0.service", false},
        {Scope::system, f.etcUnits, "getty@.service", false},      // the template itself
        {Scope::global, f.etcUserUnits, "pipewire@main.service", false},
        {Scope::system, f.etcUnits, "backup@daily.service", true}, // no template of the distribution's
        {Scope::system, f.etcUnits, "getty.service", true},        // a name that is no instance
        {Scope::global, f.etcUserUnits, "getty@tty1.service", true},  // the system's template is not the shared one's
    };
    const SystemdUnits::AddedUnitFolders folders = f.roots().addedUnitFolders;
    // f.unit writes the file and returns its path, which holds() then judges along with the scope
    // and the name.
    for (const Case& c : cases)
        EXPECT_EQ(folders.holds(c.scope, c.name, f.unit(c.folder, c.name, unit)), c.added) << c.name;
}

TEST(StartupScan, FirstScanSeedsLoginAppsFromTheCacheOnlyWhileEmpty)
{
    StartupFixture f;
    // The same instant as the cache's "date" field, so the seed can be checked for its date as
    // well.
    const Date date = Date::fromSecondsSinceReferenceDate(700000000.5);
    // One login app, orphaned and with an executable path, and one disabled login item that has a
    // null developer.
    TestEnvironment::writeFile(StartupItemsService::cachePath(),
                               R"({"date":700000000.5,"items":[)"
                               R"({"name":"Acme","executablePath":"/nowhere/Acme.app","kind":"Login Apps","isEnabled":true,"isOrphaned":true},)"
                               R"({"name":"Sync","developer":null,"kind":"Login Items","isEnabled":false,"isOrphaned":false}]})");
    // Two jobs whose programs are missing: o1 is enabled, o2 is disabled.
    f.job(f.userAgents, "o1.plist", StartupFixture::program(QStringLiteral("/nowhere/1")));
    f.job(f.systemDaemons, "o2.plist.disabled", StartupFixture::program(QStringLiteral("/nowhere/2")));

    StartupItemsService service(f.roots(), f.sources());
    ASSERT_TRUE(await([&](auto done) { service.scan(nullptr, done); }));
    ASSERT_EQ(service.backgroundItems().size(), 2u);
    EXPECT_EQ(service.backgroundItems()[0].name, QStringLiteral("Acme"));
    EXPECT_EQ(service.backgroundItems()[1].kind, BackgroundLoginItem::Kind::loginItem);
    // The cached items carry no id, so each gets a fresh, non-null one when it is seeded.
    EXPECT_FALSE(service.backgroundItems()[0].id.isNull());
    EXPECT_EQ(service.btmRefreshDate(), date);
    // Two launchd jobs plus the two seeded background items make 4. The orphans are o1, o2 and
    // Acme, which makes 3.
    EXPECT_EQ(service.totalCount(), 4);
    EXPECT_EQ(service.orphanedCount(), 3);  // two jobs (one disabled) and one login app
    EXPECT_FALSE(service.lastError().has_value());

    // A list in memory is never replaced by the file.
    const QUuid first = service.backgroundItems()[0].id;
    // The file now holds another date and no items. The unchanged id and date show that the second
    // scan kept the list it already had in memory.
    TestEnvironment::writeFile(StartupItemsService::cachePath(), R"({"date":1,"items":[]})");
    ASSERT_TRUE(await([&](auto done) { service.scan(nullptr, done); }));
    EXPECT_EQ(service.backgroundItems()[0].id, first);
    EXPECT_EQ(service.btmRefreshDate(), date);
}

TEST(StartupScan, CacheDecodingIsStrict)
{
    struct Case {
        const char* what;
        const char* json;
        bool decodes;
    };
    // date, kind (only "Login Apps" or "Login Items"), isEnabled and isOrphaned are required.
    // Optional strings may be absent or null but never of another type. Unknown keys are ignored
    // unless their values nest deeper than an item.
    const Case cases[] = {
        {"optional strings missing or null", R"({"date":1,"items":[{"name":"a","kind":"Login Apps","isEnabled":true,"isOrphaned":false,"bundleIdentifier":null}]})", true},
        {"extra keys ignored", R"({"date":1,"x":2,"items":[{"name":"a","kind":"Login Items","isEnabled":true,"isOrphaned":false,"id":"z"}]})", true},
        {"unknown kind", R"({"date":1,"items":[{"name":"a","kind":"Other","isEnabled":true,"isOrphaned":false}]})", false},
        {"no date", R"({"items":[]})", false},
        {"missing flag", R"({"date":1,"items":[{"name":"a","kind":"Login Apps","isEnabled":true}]})", false},
        {"wrong type", R"({"date":1,"items":[{"name":"a","kind":"Login Apps","isEnabled":true,"isOrphaned":false,"executablePath":3}]})", false},
        {"not JSON", "{", false},
        {"brackets in strings are text", R"({"date":1,"items":[{"name":"[[{\"","kind":"Login Apps","isEnabled":true,"isOrphaned":false}]})", true},
        {"an extra key nested deeper than an item", R"({"date":1,"items":[{"name":"a","kind":"Login Apps","isEnabled":true,"isOrphaned":false,"x":[1]}]})", false},
    };
    // The case's `what` is streamed into the failure message, so a failure names the case that
    // broke.
    for (const Case& c : cases) EXPECT_EQ(StartupItemsService::decodeCache(c.json).has_value(), c.decodes) << c.what;
    // Refused at its first bracket, not after building millions of levels on the main thread.
    EXPECT_FALSE(StartupItemsService::decodeCache(std::string(4 * 1024 * 1024, '[')));
}

TEST(StartupScan, AScanOvertakenByANewerOnePublishesNothing)
{
    StartupFixture f;
    f.job(f.userAgents, "first.plist", StartupFixture::program(QStringLiteral("true")));
    StartupItemsService service(f.roots(), f.sources());

    // The newer scan's listing waits at a gate; the older one runs through.
    std::atomic<bool> gateArmed{false}, gateOpen{false};
    // Counts every command either scan issues through the fake below.
    std::atomic<int> listings{0};
    // Replaces the fixture's fake for this test: every call succeeds with empty output, and only
    // the gate can hold one back.
    ShellRunner::setFake([&](const std::string&, const std::vector<std::string>&) {
        ++listings;
        // exchange(false) lets exactly one call, the first after arming, wait at the gate. It also
        // clears gateArmed, which tells the test thread that the newer scan has arrived.
        if (gateArmed.exchange(false))
            while (!gateOpen) std::this_thread::yield();
        return ShellRunner::Result::success("");
    });
    bool olderDone = false, newerDone = false;
    service.scan(nullptr, [&] { olderDone = true; });
    while (listings < 3) std::this_thread::yield();  // the older scan's work is done, not yet delivered
    // Written after the older scan has read its folders, so only the newer scan can see two jobs.
    f.job(f.userAgents, "second.plist", StartupFixture::program(QStringLiteral("true")));
    gateArmed = true;
    service.scan(nullptr, [&] { newerDone = true; });
    while (gateArmed) std::this_thread::yield();
    // Lets the older scan deliver its result. That result must be dropped: no items, still
    // scanning, and no call to the older callback yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(service.items().empty());  // the older result was dropped
    EXPECT_TRUE(service.isScanning());
    EXPECT_FALSE(olderDone);

    gateOpen = true;
    // Once the gate opens, the newer scan completes and publishes both jobs. Its completion also
    // finishes the older caller.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return newerDone; }));
    EXPECT_TRUE(olderDone);  // both callers hear of the newest
    EXPECT_FALSE(service.isScanning());
    EXPECT_EQ(service.items().size(), 2u);
}
