/*
 * Tests how duplicate removal moves copies into the quarantine store, shrinks the groups and
 * totals, and always leaves at least one copy of each group on disk. The fixture gives a
 * QuarantineService a FailingOneMove file system, and the DuplicateService works through that
 * store. Each test writes files with chosen contents and modification times, scans, changes the
 * disk if the case needs it, then calls deleteDuplicates and waits on its future. KeepNewest
 * checks only the in-memory choice of which copy stays, with no disk involved. The removal notice
 * gives counts for each reason and is empty when everything asked for was moved.
 */
#include "DuplicateTestSupport.h"

#include "duplicates/DuplicateService.h"
#include "foundation/Paths.h"
#include "quarantine/QuarantineService.h"
#include "support/LinkSwap.h"
#include "support/TestEnvironment.h"

#include <QFuture>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace DuplicateTest;

namespace {
// Sizes are whole multiples of the service's minFileSize, so every test file is at least that
// large.
constexpr uint64_t kMin = DuplicateService::minFileSize;
constexpr int64_t kDay = 86400;
// A base modification time in seconds since 1970; a copy given kMay1 + i * kDay is one day newer
// than the copy before it.
constexpr int64_t kMay1 = 1714521600;

// The store's real file work, except that moving one chosen path fails, and a test may act just
// before a walked item is moved.
class FailingOneMove : public QuarantineFileSystem {
public:
    // Matched by its last component only, so a move of any file with that name fails, from any
    // folder; empty turns the failure off.
    std::string failing;
    // Runs after the removal's own checks and before the real move, so a test can change the disk
    // in that gap.
    std::function<void(const WalkedItem&)> beforeMove;
    int renameAtNoReplace(int fromDir, const std::string& fromName, int toDir, const std::string& toName) const override
    {
        // Returns an errno value instead of moving, and the removal reports it as "could not be
        // moved".
        if (!failing.empty() && fromName == Paths::lastComponent(failing)) return EACCES;
        return QuarantineFileSystem::renameAtNoReplace(fromDir, fromName, toDir, toName);
    }
    MoveResult moveWalked(const WalkedItem& item, const MoveTarget& target, RecordSlot slot = {}) const override
    {
        if (beforeMove) beforeMove(item);
        return QuarantineFileSystem::moveWalked(item, target, slot);
    }
};

class DuplicateRemoval : public ::testing::Test {
public:
    // Members are initialised in declaration order: files before store, which takes it, and store
    // before service, which takes store. Shared so tests can set failing or beforeMove after the
    // store is built.
    std::shared_ptr<FailingOneMove> files = std::make_shared<FailingOneMove>();
    QuarantineService store{Paths::join(TestEnvironment::home(), QuarantineService::kFolderName), files};
    DuplicateService service{store};
    // Tests that loop reassign base, so each case writes under its own folder while the service
    // and store carry over.
    std::string base = TestEnvironment::scratch("tree");

    // Groups a{1,2,3} of 102400 bytes and b{1,2} of 204800, each copy a day newer than the one before.
    void scanTwoGroups()
    {
        for (int i = 1; i <= 3; ++i) put(at("a" + std::to_string(i)), content(kMin, 1), kMay1 + i * kDay);
        for (int i = 1; i <= 2; ++i) put(at("b" + std::to_string(i)), content(2 * kMin, 2), kMay1 + i * kDay);
        // An ASSERT failure in a void helper returns from this helper only, and the calling test
        // keeps running.
        ASSERT_TRUE(scanAndWait(service, {base}));
        ASSERT_EQ(service.groups().size(), 2u);
    }
    std::string at(const std::string& name) const { return base + "/" + name; }
    // Builds the expected groups as a set of sets, so comparing them with asSets ignores the order
    // of groups and of files.
    PathSets named(std::initializer_list<std::initializer_list<const char*>> groups) const
    {
        PathSets out;
        for (const auto& g : groups) {
            std::set<std::string> s;
            for (const char* n : g) s.insert(at(n));
            out.insert(s);
        }
        return out;
    }
    void remove(std::set<std::string> paths)
    {
        const QFuture<void> done = service.deleteDuplicates(std::move(paths));
        // Blocks until the asynchronous removal's future finishes; a timeout fails the assertion.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done.isFinished(); }));
    }
    std::set<std::string> paths(std::initializer_list<const char*> names) const
    {
        std::set<std::string> out;
        for (const char* n : names) out.insert(at(n));
        return out;
    }
};
}  // namespace

// Every group has size 10, so expected waste is 10 per copy; in each case wastedCopies equals the
// number of proposed paths. For example, 1, 3 and 2 May: f1 (3 May) is newest and stays, f0 and f2
// are proposed, and 2 × 10 = 20 is wasted. With links {2, 1, 3, 1}, f0 and f2 free nothing, so
// only f1 and f3 are proposed.
TEST(KeepNewest, KeepsTheFirstOfTheLatestDatesAndNeverProposesACopyThatFreesNothing)
{
    const Date may1 = Date::fromSecondsSince1970(double(kMay1));
    const auto day = [&](int n) { return may1.addingSeconds(n * kDay); };
    struct Case {
        const char* name;
        std::vector<Date> dates;
        std::set<std::string> proposed;
        uint64_t wastedCopies;        // wasted space in sizes of one copy
        std::vector<nlink_t> links{};  // names of each file; none given: 1 each
    };
    const std::vector<Case> cases = {
        {"equal dates: the first stays", {may1, may1}, {"f1"}, 1},
        {"1, 3 and 2 May: the second stays", {may1, day(2), day(1)}, {"f0", "f2"}, 2},
        {"no readable dates: the first stays", {Date::distantPast(), Date::distantPast(), Date::distantPast()}, {"f1", "f2"}, 2},
        {"an unknown date loses to any known one", {Date::distantPast(), Date::fromSecondsSinceReferenceDate(-1e9)}, {"f0"}, 1},
        {"one file", {may1}, {}, 0},
        {"none", {}, {}, 0},
        {"an older copy with another name elsewhere stays, the newer one goes", {may1, day(1)}, {"f1"}, 1, {2, 1}},
        {"the newest of the copies that free nothing stays; the other stays unticked", {day(3), may1, day(1), day(2)},
         {"f1", "f3"}, 2, {2, 1, 3, 1}},
        {"two copies free space beside one that frees nothing", {may1, may1, may1}, {"f0", "f1"}, 2, {1, 1, 2}},
        {"no copy frees space: nothing proposed, nothing wasted", {may1, day(1)}, {}, 0, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DuplicateGroup g;
        g.size = 10;
        for (size_t i = 0; i < c.dates.size(); ++i) {
            DuplicateFile f;
            f.path = "f" + std::to_string(i);
            f.modDate = c.dates[i];
            // With no links given, f.links keeps its default.
            if (!c.links.empty()) f.links = c.links[i];
            g.files.push_back(f);
        }
        EXPECT_EQ(g.pathsToDeleteKeepingNewest(), c.proposed);
        EXPECT_EQ(g.wastedSpace(), 10 * c.wastedCopies);
    }

    std::vector<DuplicateGroup> groups;
    // Three groups of 2, 3 and 2 copies with equal dates, so one copy each stays and
    // (2-1)+(3-1)+(2-1) = 4 paths are redundant.
    for (size_t count : {2u, 3u, 2u}) {
        DuplicateGroup& g = groups.emplace_back();
        for (size_t i = 0; i < count; ++i) {
            DuplicateFile& f = g.files.emplace_back();
            // After emplace_back, groups.size() is 1, 2, 3 in turn, which keeps paths unique
            // across groups.
            f.path = "g" + std::to_string(groups.size()) + "f" + std::to_string(i);
            f.modDate = may1;
        }
    }
    EXPECT_EQ(DuplicateGroup::redundantPaths(groups).size(), 4u);
    EXPECT_TRUE(DuplicateGroup::redundantPaths({}).empty());
}

TEST_F(DuplicateRemoval, MovesIntoTheQuarantineAndPrunesGroupsAndTotals)
{
    scanTwoGroups();
    remove(paths({"a1"}));
    EXPECT_EQ(asSets(service.groups()), named({{"a2", "a3"}, {"b1", "b2"}}));
    // Each group still has one redundant copy: kMin from a and 2 * kMin from b.
    EXPECT_EQ(service.totalWasted(), kMin + 2 * kMin);
    EXPECT_EQ(service.totalDuplicates(), 2);
    EXPECT_FALSE(Paths::exists(at("a1")));
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items()[0].originalPath, at("a1"));
    EXPECT_EQ(store.items()[0].categoryName, QStringLiteral("Duplicates"));
    // No notice when every requested path was moved.
    EXPECT_EQ(service.removalNotice(), std::nullopt);

    remove(paths({"b1"}));  // a group of two disappears
    EXPECT_EQ(asSets(service.groups()), named({{"a2", "a3"}}));
    EXPECT_EQ(service.totalWasted(), kMin);

    // Only a2 is redundant, because a3 is newer; after the move both remaining groups hold a
    // single copy and are dropped.
    remove(DuplicateGroup::redundantPaths(service.groups()));
    EXPECT_TRUE(service.groups().empty());
    EXPECT_EQ(service.totalWasted(), 0u);
    EXPECT_EQ(service.totalDuplicates(), 0);
    EXPECT_TRUE(Paths::exists(at("a3")) && Paths::exists(at("b2")));
}

// Each case rescans a fresh tree, and its before step runs after the scan, so those disk changes
// are unknown to the scan.
TEST_F(DuplicateRemoval, NoRequestLeavesAGroupWithoutACopyOnDisk)
{
    struct Case {
        const char* name;
        std::function<void(DuplicateRemoval&)> before;  // what happens on disk after the scan
        std::vector<const char*> request;
        std::set<std::string> staying;  // names still in place afterwards
        QString notice;
    };
    // In the fourth case a1 no longer matches and stays as changed, a2 is moved, and a3, the
    // newest asked for, is kept as the last copy.
    const std::vector<Case> cases = {
        {"every copy asked for: the newest of each group stays", nullptr, {"a1", "a2", "a3", "b1", "b2"}, {"a3", "b2"},
         "Moved 3 of 5 files to Quarantine · 2 kept as the last copy"},
        {"the unasked copy is gone: the newest asked-for one stays",
         [](DuplicateRemoval& t) { ::unlink(t.at("a3").c_str()); }, {"a1", "a2"}, {"a2", "b1", "b2"},
         "Moved 1 of 2 files to Quarantine · 1 kept as the last copy"},
        {"the unasked copy changed: the newest asked-for one stays",
         [](DuplicateRemoval& t) { put(t.at("b2"), content(2 * kMin, 9)); }, {"b1"}, {"a1", "a2", "a3", "b1", "b2"},
         "Moved 0 of 1 files to Quarantine · 1 kept as the last copy"},
        {"a changed copy asked for stays, another is kept as the last",
         [](DuplicateRemoval& t) { put(t.at("a1"), content(kMin, 9)); }, {"a1", "a2", "a3"}, {"a1", "a3", "b1", "b2"},
         "Moved 1 of 3 files to Quarantine · 1 kept as the last copy · 1 changed since the scan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base = TestEnvironment::scratch(c.name);
        scanTwoGroups();
        if (c.before) c.before(*this);
        std::set<std::string> request;
        for (const char* n : c.request) request.insert(at(n));
        remove(request);
        std::set<std::string> staying;
        for (const char* n : {"a1", "a2", "a3", "b1", "b2"})
            if (Paths::exists(at(n))) staying.insert(n);
        EXPECT_EQ(staying, c.staying);
        EXPECT_EQ(service.removalNotice(), std::optional<QString>(c.notice));
    }
}

// The first removal moves A. The second then finds B alone in its group, so B stays as no longer a
// duplicate.
TEST_F(DuplicateRemoval, RemovalsAskedForBackToBackLeaveOneCopy)
{
    put(at("A"), content(kMin, 1), kMay1);
    put(at("B"), content(kMin, 1), kMay1 + kDay);
    ASSERT_TRUE(scanAndWait(service, {base}));
    std::vector<QString> notices;
    // Records every notice change; "none" marks a change to having no notice.
    QObject::connect(&service, &DuplicateService::removalNoticeChanged,
                     [&] { notices.push_back(service.removalNotice().value_or("none")); });

    // Both confirmed before either has run.
    const QFuture<void> first = service.deleteDuplicates(paths({"A"}));
    const QFuture<void> second = service.deleteDuplicates(paths({"B"}));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return first.isFinished() && second.isFinished(); }));
    EXPECT_FALSE(Paths::exists(at("A")));
    EXPECT_TRUE(Paths::exists(at("B")));
    // The signal fired twice: once with no notice after A moved, then with the second removal's
    // summary.
    EXPECT_EQ(notices, (std::vector<QString>{"none", "Moved 0 of 1 files to Quarantine · 1 no longer duplicates"}));
    EXPECT_TRUE(service.groups().empty());
    EXPECT_FALSE(service.isRemoving());
}

TEST_F(DuplicateRemoval, OnlyMovedPathsLeaveTheGroupsAndEveryReasonIsTold)
{
    // Adds a third group, c1 and c2, then rescans so all three groups are known.
    scanTwoGroups();
    put(at("c1"), content(3 * kMin, 3));
    put(at("c2"), content(3 * kMin, 3));
    ASSERT_TRUE(scanAndWait(service, {base}));
    // Set after the scan, so only the move of b1 fails.
    files->failing = at("b1");
    put(at("c1"), content(3 * kMin, 4));  // changed since the scan

    // a2, a3: one moves, the newer stays as the last copy (a1 changes too late to count: it is unasked).
    ::unlink(at("a1").c_str());
    // The five reasons, one each: a2 moved, a3 kept as the last copy since a1 is gone, c1 changed,
    // the never-scanned "nowhere" is no longer a duplicate, and b1 could not be moved.
    remove({at("a2"), at("a3"), at("b1"), at("c1"), base + "/nowhere"});
    EXPECT_EQ(service.removalNotice(),
              std::optional<QString>("Moved 1 of 5 files to Quarantine · 1 kept as the last copy · 1 changed since the scan"
                                     " · 1 no longer duplicates · 1 could not be moved"));
    EXPECT_FALSE(Paths::exists(at("a2")));
    EXPECT_TRUE(Paths::exists(at("a3")) && Paths::exists(at("b1")) && Paths::exists(at("c1")));
    // a2 moved and the gone a1 and the changed c1 left their groups, which went with them; the
    // failed b1 is still listed.
    EXPECT_EQ(asSets(service.groups()), named({{"b1", "b2"}}));
    EXPECT_EQ(service.totalDuplicates(), 1);

    // An empty request clears the notice and leaves the groups alone.
    remove({});  // nothing asked: nothing to tell
    EXPECT_EQ(service.removalNotice(), std::nullopt);
    EXPECT_EQ(service.groups().size(), 1u);
}

TEST_F(DuplicateRemoval, CopiesGoneOrChangedLeaveTheirGroupsSoKeepingOnePerGroupEnds)
{
    // a1…a4 and b1, b2, each a day newer than the one before; then the newest a4 and the unasked
    // b2 change behind the screen's back.
    for (int i = 1; i <= 4; ++i) put(at("a" + std::to_string(i)), content(kMin, 1), kMay1 + i * kDay);
    for (int i = 1; i <= 2; ++i) put(at("b" + std::to_string(i)), content(2 * kMin, 2), kMay1 + i * kDay);
    ASSERT_TRUE(scanAndWait(service, {base}));
    ::unlink(at("a4").c_str());
    put(at("b2"), content(2 * kMin, 9));

    // a1 moves. b1 is kept as the last copy because b2 no longer matches.
    remove(paths({"a1", "b1"}));
    EXPECT_EQ(service.removalNotice(), std::optional<QString>("Moved 1 of 2 files to Quarantine · 1 kept as the last copy"));
    // a4 left, so a3 is the newest now and the one kept; b's group went with b2.
    ASSERT_EQ(asSets(service.groups()), named({{"a2", "a3"}}));
    EXPECT_EQ(service.groups()[0].pathsToDeleteKeepingNewest(), paths({"a2"}));
    EXPECT_EQ(service.totalWasted(), kMin);

    // Keep 1 per group frees the rest in one go and leaves nothing to ask again.
    remove(DuplicateGroup::redundantPaths(service.groups()));
    EXPECT_EQ(service.removalNotice(), std::nullopt);
    EXPECT_TRUE(service.groups().empty());
    EXPECT_TRUE(DuplicateGroup::redundantPaths(service.groups()).empty());
    // a3 was kept as the newest, and b1 and b2 were never asked for.
    EXPECT_TRUE(Paths::exists(at("a3")) && Paths::exists(at("b1")) && Paths::exists(at("b2")));
}

TEST_F(DuplicateRemoval, ACopyWithAnotherNameIsKeptSoOnePassFreesSpace)
{
    // b1 has a second name, inside the scanned folder or outside it; b2, the newest, has one.
    for (const bool linkInside : {true, false}) {
        SCOPED_TRACE(linkInside ? "the other name in the scanned folder" : "the other name outside it");
        base = TestEnvironment::scratch(linkInside ? "inside" : "outside");
        // A hard link to b1, placed either under the scanned root or in a separate scratch folder.
        const std::string other = linkInside ? at("sub/b1-link") : TestEnvironment::scratch("elsewhere") + "/b1-link";
        put(at("b1"), content(2 * kMin, 3), kMay1);
        put(at("b2"), content(2 * kMin, 3), kMay1 + kDay);
        std::filesystem::create_directories(Paths::parentPath(other));
        ASSERT_EQ(::link(at("b1").c_str(), other.c_str()), 0);
        ASSERT_TRUE(scanAndWait(service, {base}));
        ASSERT_EQ(asSets(service.groups()), named({{"b1", "b2"}}));  // one name per file
        // Only b2 counts: removing b1 would free nothing while its other name remains.
        EXPECT_EQ(service.totalWasted(), 2 * kMin);

        const std::set<std::string> proposed = DuplicateGroup::redundantPaths(service.groups());
        // b2 is proposed even though it is the newest, because it is the copy whose removal frees
        // space.
        EXPECT_EQ(proposed, paths({"b2"}));
        // The store is shared across both iterations, so the count is taken before each removal.
        const size_t stored = store.items().size();
        remove(proposed);
        EXPECT_EQ(service.removalNotice(), std::nullopt);
        EXPECT_FALSE(Paths::exists(at("b2")));  // its only name: its space is freed
        EXPECT_TRUE(Paths::exists(at("b1")) && Paths::exists(other));
        EXPECT_EQ(store.items().size(), stored + 1);
        EXPECT_TRUE(service.groups().empty());
    }
}

TEST_F(DuplicateRemoval, AFolderSwappedForALinkBeforeTheRemovalIsNotMovedFrom)
{
    // Swapped before the removal's checks, or between them and the move itself.
    for (const bool atTheMove : {false, true}) {
        SCOPED_TRACE(atTheMove ? "just before the move" : "before the checks");
        base = TestEnvironment::scratch(atTheMove ? "at-move" : "before-checks");
        const std::string name = atTheMove ? "late.bin" : "early.bin";
        put(at(name), content(kMin, 4));
        put(at("folder/" + name), content(kMin, 4));
        ASSERT_TRUE(scanAndWait(service, {base}));
        ASSERT_EQ(service.groups().size(), 1u);

        // Two copies with equal content, one at the top and one under folder, so the scan forms
        // one group.
        LinkSwap swap(at("folder"));
        // The hook fires inside moveWalked, after the removal's checks have passed.
        if (atTheMove) files->beforeMove = [&](const WalkedItem&) { swap.swapNow(); };
        else swap.swapNow();
        remove(paths({("folder/" + name).c_str()}));
        // Cleared before swap goes out of scope, because the hook holds a reference to it.
        files->beforeMove = nullptr;
        ASSERT_TRUE(swap.swapped());
        EXPECT_EQ(service.removalNotice(), std::optional<QString>("Moved 0 of 1 files to Quarantine · 1 changed since the scan"));
        EXPECT_TRUE(store.items().empty());
        // The folder's real contents end up at folder.moved-away, untouched; nothing is moved
        // through the link.
        EXPECT_TRUE(Paths::exists(at("folder.moved-away/" + name)));
        EXPECT_TRUE(swap.sentinelUntouched());
        EXPECT_TRUE(service.groups().empty());  // the copy left its group, which went
    }
}
