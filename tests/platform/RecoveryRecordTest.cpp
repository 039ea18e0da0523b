// A kill at any step of a removal or a move, then the next start: every item is once, at its place,
// at its target, or gone as the user chose; no private name is left; no Trash item or info file is
// left without the other; a batch that is still running is left alone.
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/LinuxPlaces.h"
#include "platform/RecoveryRecord.h"
#include "support/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace FileTest;
using TestEnvironment::writeFile;
using Status = FileOperations::MoveStatus;

namespace {
std::string trash() { return LinuxPlaces::place(LinuxPlaces::Kind::trash); }

// A small tree and its contents, to tell a whole item from a part of one.
void makeTree(const std::string& root)
{
    writeFile(root + "/a", "alpha");
    writeFile(root + "/b", "beta");
    writeFile(root + "/sub/c", "gamma");
    ::symlink("a", (root + "/link").c_str());
}

bool isWholeTree(const std::string& root)
{
    return entriesOf(root) == std::vector<std::string>{"a", "b", "link", "sub"} && readFile(root + "/a") == "alpha" &&
           readFile(root + "/b") == "beta" && readFile(root + "/sub/c") == "gamma" && linkTarget(root + "/link") == "a";
}

// Where an item is after the next start: the places it may be, of which exactly one must hold it.
struct Place {
    std::string path;
    bool tree = false;
};
int wholeCopies(const std::vector<Place>& places)
{
    int n = 0;
    for (const Place& p : places)
        if (Paths::exists(p.path) && (p.tree ? isWholeTree(p.path) : readFile(p.path) == "chosen")) ++n;
    return n;
}

// One road of the file operations, set up under `base` and run there; `volume` is a folder on
// another file system.
struct Road {
    const char* name;
    bool needsVolume;
    std::function<void(const std::string& base, const std::string& volume)> make;
    std::function<void(const std::string& base, const std::string& volume)> run;
    // After the next start: what must hold. `removal`: the item may also be gone.
    std::function<void(const std::string& base, const std::string& volume)> check;
};

void expectOnce(const std::vector<Place>& places, bool mayBeGone)
{
    const int copies = wholeCopies(places);
    int present = 0;
    for (const Place& p : places) present += Paths::exists(p.path) ? 1 : 0;
    EXPECT_EQ(present, copies) << "a part of the item is left somewhere";
    if (mayBeGone) {
        EXPECT_LE(copies, 1);
    } else {
        EXPECT_EQ(copies, 1);
    }
}

const std::vector<Road>& roads()
{
    static const std::vector<Road> all = {
        {"removing a file", false, [](const std::string& b, const std::string&) { writeFile(b + "/dir/item", "chosen"); },
         [](const std::string& b, const std::string&) { FileOperations::shared().removeWalked(*WalkedItem::ofPath(b + "/dir/item")); },
         [](const std::string& b, const std::string&) {
             EXPECT_TRUE(privateNamesIn(b + "/dir").empty());
             expectOnce({{b + "/dir/item"}}, true);
         }},
        {"removing a folder", false, [](const std::string& b, const std::string&) { makeTree(b + "/dir/item"); },
         [](const std::string& b, const std::string&) { FileOperations::shared().removeWalked(*WalkedItem::ofPath(b + "/dir/item")); },
         [](const std::string& b, const std::string&) {
             EXPECT_TRUE(privateNamesIn(b + "/dir").empty());
             expectOnce({{b + "/dir/item", true}}, true);
         }},
        {"removing a Trash item and its info file", false,
         [](const std::string&, const std::string&) {
             makeTree(trash() + "/files/item");
             writeFile(trash() + "/info/item.trashinfo", "[Trash Info]\nPath=/somewhere/item\nDeletionDate=2026-01-01T00:00:00\n");
         },
         [](const std::string&, const std::string&) {
             const WalkedItem item = *WalkedItem::ofPath(trash() + "/files/item");
             const WalkedItem info = *WalkedItem::ofPath(trash() + "/info/item.trashinfo");
             std::vector<RecoveryRecord::Entry> entries{RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, item),
                                                        RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, info)};
             entries[1].pairedWith = 0;
             RecoveryRecord record(std::move(entries));
             if (FileOperations::shared().removeWalked(item, record.slot(0)).status == Status::moved)
                 FileOperations::shared().removeWalked(info, record.slot(1));
         },
         [](const std::string&, const std::string&) {
             EXPECT_TRUE(privateNamesIn(trash() + "/files").empty());
             EXPECT_TRUE(privateNamesIn(trash() + "/info").empty());
             const bool item = Paths::exists(trash() + "/files/item");
             EXPECT_EQ(item, Paths::exists(trash() + "/info/item.trashinfo")) << "one of the pair is left without the other";
             if (item) {
                 EXPECT_TRUE(isWholeTree(trash() + "/files/item"));
             }
         }},
        {"moving a file across volumes by its path", true,
         [](const std::string& b, const std::string& v) {
             writeFile(b + "/dir/item", "chosen");
             ::mkdir((v + "/to").c_str(), 0700);
         },
         [](const std::string& b, const std::string& v) { FileOperations::shared().move(b + "/dir/item", v + "/to/item"); },
         [](const std::string& b, const std::string& v) {
             EXPECT_TRUE(privateNamesIn(b + "/dir").empty());
             EXPECT_TRUE(privateNamesIn(v + "/to").empty());
             expectOnce({{b + "/dir/item"}, {v + "/to/item"}}, false);
         }},
        {"moving a walked folder across volumes", true,
         [](const std::string& b, const std::string& v) {
             makeTree(b + "/dir/item");
             ::mkdir((v + "/to").c_str(), 0700);
         },
         [](const std::string& b, const std::string& v) {
             FileOperations::shared().moveWalked(*WalkedItem::ofPath(b + "/dir/item"), FileOperations::MoveTarget::at(v + "/to/item"));
         },
         [](const std::string& b, const std::string& v) {
             EXPECT_TRUE(privateNamesIn(b + "/dir").empty());
             EXPECT_TRUE(privateNamesIn(v + "/to").empty());
             expectOnce({{b + "/dir/item", true}, {v + "/to/item", true}}, false);
         }},
        {"moving a walked file into the Trash", false, [](const std::string& b, const std::string&) { writeFile(b + "/dir/item", "chosen"); },
         [](const std::string& b, const std::string&) {
             FileOperations::shared().moveWalked(*WalkedItem::ofPath(b + "/dir/item"), FileOperations::MoveTarget::trash());
         },
         [](const std::string& b, const std::string&) {
             expectOnce({{b + "/dir/item"}, {trash() + "/files/item"}}, false);
             EXPECT_EQ(Paths::exists(trash() + "/files/item"), Paths::exists(trash() + "/info/item.trashinfo"))
                 << "an info file without its item, or an item without its info file";
         }},
    };
    return all;
}

}  // namespace

TEST(Recovery, AKillAtEveryStepOfEveryRoadIsSettledByTheNextStart)
{
    if (const std::string role = TestEnvironment::childRole(); !role.empty()) {
        const size_t slash = role.find('/');
        const Road& road = roads()[std::stoul(role.substr(0, slash))];
        killAtStep(std::stoi(role.substr(slash + 1)));
        const std::string base = TestEnvironment::scratch(role.substr(0, slash) + "-" + role.substr(slash + 1));
        road.run(base, readFile(base + "/volume"));
        ::_exit(0);
    }
    const std::string volume = otherVolumeFolder();
    for (size_t r = 0; r < roads().size(); ++r) {
        const Road& road = roads()[r];
        SCOPED_TRACE(road.name);
        if (road.needsVolume && volume.empty()) continue;
        bool finished = false;
        int step = 1;
        for (; !finished && step < 80; ++step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            const std::string base = TestEnvironment::scratch(std::to_string(r) + "-" + std::to_string(step));
            const std::string itsVolume = volume.empty() ? std::string() : volume + "/" + std::to_string(r) + "-" + std::to_string(step);
            if (!itsVolume.empty()) ::mkdir(itsVolume.c_str(), 0700);
            writeFile(base + "/volume", itsVolume);
            // Each step starts from a Trash of its own.
            if (Paths::exists(trash())) FileOperations::shared().removeTree(trash());
            road.make(base, itsVolume);

            const pid_t child = TestEnvironment::spawnChild(std::to_string(r) + "/" + std::to_string(step));
            int status = 0;
            ::waitpid(child, &status, 0);
            finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;  // ran to its end before the step came
            if (!finished) {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            }
            RecoveryRecord::resolveLeftovers();  // the next start
            road.check(base, itsVolume);
            EXPECT_TRUE(unfinishedRecords().empty());
        }
        EXPECT_TRUE(finished) << "the road never ran to its end";
        EXPECT_GT(step, 4) << "too few steps were killed";
    }
}

TEST(Recovery, ASecondStartLeavesARunningBatchAlone)
{
    const std::string base = TestEnvironment::scratch("batch");
    if (TestEnvironment::childRole() == "batch") {
        FileOperations::setStepHookForTests([&](FileOperations::Step step, const std::string& path) {
            if (step != FileOperations::Step::renamedAway || !path.ends_with("/f0")) return;
            writeFile(base + "/paused", "");
            for (int i = 0; i < 6000 && !Paths::exists(base + "/go"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        std::vector<WalkedItem> items;
        std::vector<RecoveryRecord::Entry> entries;
        for (int i = 0; i < 3; ++i) {
            items.push_back(*WalkedItem::ofPath(base + "/dir/f" + std::to_string(i)));
            entries.push_back(RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, items.back()));
        }
        bool all = true;
        {
            RecoveryRecord record(std::move(entries));
            for (size_t i = 0; i < items.size(); ++i)
                all = FileOperations::shared().removeWalked(items[i], record.slot(i)).status == Status::moved && all;
        }
        ::_exit(all ? 0 : 1);
    }
    for (int i = 0; i < 3; ++i) writeFile(base + "/dir/f" + std::to_string(i), "chosen");
    const pid_t child = TestEnvironment::spawnChild("batch");
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return Paths::exists(base + "/paused"); }, 60000));

    RecoveryRecord::resolveLeftovers();  // another start, while the batch holds its record
    EXPECT_EQ(privateNamesIn(base + "/dir").size(), 1u);
    EXPECT_EQ(unfinishedRecords().size(), 1u);
    EXPECT_EQ(entriesOf(base + "/dir").size(), 3u);

    writeFile(base + "/go", "");
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(entriesOf(base + "/dir").empty());
    EXPECT_TRUE(unfinishedRecords().empty());
}

namespace {
// A record as a killed batch leaves it: written and unlocked, with its private names known.
struct LeftRecord {
    std::vector<std::string> away;
    std::vector<std::string> copy;
};
LeftRecord leaveRecord(std::vector<RecoveryRecord::Entry> entries)
{
    LeftRecord left;
    std::string path;
    RecoveryRecord::setWrittenHookForTests([&](const std::string& p) { path = p; });
    {
        RecoveryRecord record(std::move(entries));
        EXPECT_TRUE(record.ensureWritten().isEmpty());
        for (size_t i = 0; i < record.size(); ++i) {
            left.away.push_back(record.awayName(i));
            left.copy.push_back(record.copyName(i));
        }
        ::link(path.c_str(), (path + ".kept").c_str());
    }
    RecoveryRecord::setWrittenHookForTests({});
    ::rename((path + ".kept").c_str(), path.c_str());
    return left;
}
}  // namespace

TEST(Recovery, WhatALeftRecordNamesIsSettledByItsRules)
{
    struct Case {
        const char* what;
        // Sets up the folder `dir` as the kill left it; returns the entry.
        std::function<RecoveryRecord::Entry(const std::string& dir)> entry;
        std::function<void(const std::string& dir, const LeftRecord&)> left;
        std::vector<std::pair<std::string, std::string>> expected;  // name, content, in `dir` and `dir`/to
    };
    auto removal = [](const std::string& dir) {
        writeFile(dir + "/item", "chosen");
        return *RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, dir + "/item");
    };
    auto move = [](const std::string& dir) {
        writeFile(dir + "/item", "chosen");
        ::mkdir((dir + "/to").c_str(), 0700);
        return *RecoveryRecord::entryOf(RecoveryRecord::Kind::move, dir + "/item", dir + "/to/item");
    };
    auto renameAway = [](const std::string& dir, const LeftRecord& l) {
        ::rename((dir + "/item").c_str(), (dir + "/" + l.away[0]).c_str());
    };
    const Case cases[] = {
        {"a removal renamed away is finished", removal, renameAway, {}},
        {"an entry that is not the one recorded goes back", removal,
         [](const std::string& dir, const LeftRecord& l) {
             writeFile(dir + "/" + l.away[0], "someone else's");  // made first: not the recorded inode again
             ::unlink((dir + "/item").c_str());
         },
         {{"item", "someone else's"}}},
        {"and when its name is taken, beside it under a name that keeps it", removal,
         [](const std::string& dir, const LeftRecord& l) {
             writeFile(dir + "/" + l.away[0], "someone else's");
             ::rename((dir + "/item").c_str(), (dir + "/kept").c_str());
             writeFile(dir + "/item", "new");
             ::unlink((dir + "/kept").c_str());
         },
         {{"item", "new"}, {"item (recovered)", "someone else's"}}},
        {"a move whose copy was not in place is undone", move,
         [&](const std::string& dir, const LeftRecord& l) {
             renameAway(dir, l);
             writeFile(dir + "/to/" + l.copy[0], "cho");
         },
         {{"item", "chosen"}}},
        {"a move whose copy is in place loses its source", move,
         [&](const std::string& dir, const LeftRecord& l) {
             renameAway(dir, l);
             writeFile(dir + "/to/item", "chosen");
         },
         {{"to/item", "chosen"}}},
        {"a copy cut short goes", move, [](const std::string& dir, const LeftRecord& l) { writeFile(dir + "/to/" + l.copy[0], "ch"); },
         {{"item", "chosen"}}},
        {"a batch that never reached the item leaves it", removal, [](const std::string&, const LeftRecord&) {}, {{"item", "chosen"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = TestEnvironment::scratch("case" + std::to_string(n++));
        const LeftRecord left = leaveRecord({c.entry(dir)});
        c.left(dir, left);
        RecoveryRecord::resolveLeftovers();
        std::vector<std::pair<std::string, std::string>> found;
        for (const std::string& name : entriesOf(dir))
            if (name != "to") found.emplace_back(name, readFile(dir + "/" + name));
        for (const std::string& name : Paths::exists(dir + "/to") ? entriesOf(dir + "/to") : std::vector<std::string>{})
            found.emplace_back("to/" + name, readFile(dir + "/to/" + name));
        EXPECT_EQ(found, c.expected);
        EXPECT_TRUE(unfinishedRecords().empty());
    }
}

TEST(Recovery, AnInfoFileWhoseItemNeverReachedTheTrashGoesAndOnlyIt)
{
    const std::string dir = TestEnvironment::scratch("dir");
    writeFile(dir + "/item", "chosen");
    writeFile(dir + "/other", "other");
    const std::string info = "[Trash Info]\nPath=" + dir + "/item\nDeletionDate=2026-01-01T00:00:00\n";
    writeFile(trash() + "/info/item.trashinfo", info);      // the kill came before the item moved
    writeFile(trash() + "/info/item.2.trashinfo", info);    // its item is in the Trash: kept
    writeFile(trash() + "/files/item.2", "earlier");
    writeFile(trash() + "/info/other.trashinfo", "[Trash Info]\nPath=" + dir + "/other\n");  // not this record's
    leaveRecord({*RecoveryRecord::entryOf(RecoveryRecord::Kind::trash, dir + "/item")});
    RecoveryRecord::resolveLeftovers();
    EXPECT_EQ(entriesOf(trash() + "/info"), (std::vector<std::string>{"item.2.trashinfo", "other.trashinfo"}));
    EXPECT_EQ(readFile(dir + "/item"), "chosen");
}
