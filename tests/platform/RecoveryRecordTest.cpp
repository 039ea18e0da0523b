// A kill at any step of a removal or a move, then the next start: every item is once, at its place,
// at its target, or gone as the user chose; no private name is left; no Trash item or info file is
// left without the other; a batch that is still running is left alone.
#include "foundation/AppLifetime.h"
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/LinuxPlaces.h"
#include "platform/RecordSettling.h"
#include "platform/RecoveryRecord.h"
#include "support/FileTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <set>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A removal for good on a disk with no byte free, full since before the first start: the record goes
// to the runtime folder, or, without one, the chosen item itself makes the first room. A kill at
// any step leaves nothing that the next start does not settle, and no record in either place.
TEST(Recovery, AKillAtEveryStepOfARemovalOnAFullDiskIsSettledByTheNextStart)
{
    struct Row {
        Disk disk;
        bool runtime;
    };
    const Row rows[] = {{Disk::tmpfs, true}, {Disk::tmpfs, false}, {Disk::ext4, true}, {Disk::ext4, false}};
    // The removal roads: a file, a folder, and a Trash item with its info file (paired: either both go, or neither).
    const size_t roadIndex[] = {0, 1, 2};
    auto disk = [](size_t row) { return TestEnvironment::scratch("disks") + "/" + std::to_string(row); };
    auto base = [&](size_t row, size_t road, int step) {
        return disk(row) + "/home/" + std::to_string(road) + "-" + std::to_string(step);
    };
    auto setRuntime = [&](size_t row) {
        if (!rows[row].runtime) ::unsetenv("XDG_RUNTIME_DIR");
    };
    if (const std::string role = TestEnvironment::childRole(); role.starts_with("kill/")) {
        size_t row = 0, road = 0;
        int step = 0;
        std::sscanf(role.c_str(), "kill/%zu/%zu/%d", &row, &road, &step);
        useSmallHome(disk(row));
        setRuntime(row);
        killAtStep(step);
        roads()[road].run(base(row, road, step), {});
        ::_exit(0);
    }
    // Where no place had room, a folder gave up whole files first, with nothing to record: a kill then
    // leaves it in place with fewer files, each as it was.
    auto partOfTree = [](const std::string& root) {
        const std::vector<std::string> top = entriesOf(root);
        for (const std::string& n : top) {
            const std::string path = root + "/" + n;
            const bool same = n == "a"      ? readFile(path) == "alpha"
                              : n == "b"    ? readFile(path) == "beta"
                              : n == "link" ? linkTarget(path) == "a"
                              : n == "sub"  ? entriesOf(path).empty() || (entriesOf(path) == std::vector<std::string>{"c"} &&
                                                                          readFile(path + "/c") == "gamma")
                                            : false;
            if (!same) return false;
        }
        return true;
    };
    const std::string role = TestEnvironment::childRole();
    for (size_t row = 0; row < std::size(rows); ++row) {
        if (!role.empty() && role != "disk/" + std::to_string(row)) continue;
        SCOPED_TRACE(std::string(nameOf(rows[row].disk)) + (rows[row].runtime ? ", a runtime folder" : ", no runtime folder"));
        const std::string folder = disk(row);
        const int status = runFreshWithPrivateMounts("disk/" + std::to_string(row), [&] {
            if (!mountSmallHome(folder, "24m", rows[row].disk, nobodyUid())) ::_exit(TestEnvironment::kMountsNotAllowed);
            if (!becomeNobody()) {
                ADD_FAILURE() << "cannot become nobody";
                return false;
            }
            setRuntime(row);
            const std::string filler = folder + "/home/filler";
            int leftInRuntime = 0;  // kills that left a record in the runtime folder
            for (const size_t road : roadIndex) {
                SCOPED_TRACE(roads()[road].name);
                bool finished = false;
                int step = 1;
                for (; !finished && step < 60; ++step) {
                    SCOPED_TRACE("killed at step " + std::to_string(step));
                    // Full before the first start: no records' folder, no room kept.
                    ::unlink(filler.c_str());
                    FileOperations::shared().removeTree(Paths::parentPath(RecoveryRecord::folder()));
                    if (Paths::exists(trash())) FileOperations::shared().removeTree(trash());
                    roads()[road].make(base(row, road, step), {});
                    fillDisk(filler);
                    const pid_t child = TestEnvironment::spawnChild("kill/" + std::to_string(row) + "/" + std::to_string(road) + "/" +
                                                                    std::to_string(step));
                    int childStatus = 0;
                    ::waitpid(child, &childStatus, 0);
                    finished = WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0;
                    if (!finished) {
                        EXPECT_TRUE(WIFSIGNALED(childStatus) && WTERMSIG(childStatus) == SIGKILL) << childStatus;
                    }
                    const std::string runtime = RecoveryRecord::runtimeFolder();
                    if (!runtime.empty() && !entriesOf(runtime).empty()) ++leftInRuntime;
                    RecoveryRecord::resolveLeftovers();  // the next start, on the full disk still
                    const std::string item = road == 2 ? trash() + "/files/item" : base(row, road, step) + "/dir/item";
                    if (road != 0 && !rows[row].runtime && Paths::exists(item) && !isWholeTree(item)) {
                        EXPECT_TRUE(privateNamesIn(Paths::parentPath(item)).empty());
                        EXPECT_TRUE(partOfTree(item));
                        if (road == 2) {
                            EXPECT_TRUE(Paths::exists(trash() + "/info/item.trashinfo")) << "an item in the Trash without its info file";
                        }
                    } else {
                        roads()[road].check(base(row, road, step), {});
                    }
                    EXPECT_TRUE(unfinishedRecords().empty());
                    if (!runtime.empty()) {
                        EXPECT_TRUE(entriesOf(runtime).empty());
                    }
                    if (::testing::Test::HasFailure()) return false;
                }
                EXPECT_TRUE(finished) << "the road never ran to its end";
                EXPECT_GT(step, 2) << "too few steps were killed";
            }
            EXPECT_EQ(leftInRuntime > 0, rows[row].runtime) << leftInRuntime;
            return !::testing::Test::HasFailure();
        });
        if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "mounting is not allowed here";
        EXPECT_EQ(status, 0);
    }
}

// The runtime folder is emptied at logout: a record there moves to the records' folder as soon as
// that has room, at the end of its batch or at a start that cannot settle it yet.
TEST(Recovery, ARecordInTheRuntimeFolderMovesToTheRecordsFolderOnceThatHasRoom)
{
    const std::string disk = TestEnvironment::scratch("small-disk");
    const int status = TestEnvironment::runWithPrivateMounts([&] {
        if (!mountSmallHome(disk, "8m")) return false;
        const std::string runtime = RecoveryRecord::runtimeFolder();
        auto recordsIn = [](const std::string& folder) {
            std::vector<std::string> found = entriesOf(folder);
            std::erase_if(found, [](const std::string& n) { return !n.ends_with(".record"); });
            return found.size();
        };
        const std::string dir = disk + "/home/dir";
        for (const char* name : {"a", "b"}) writeFile(dir + "/" + name, "chosen");
        const WalkedItem a = *WalkedItem::ofPath(dir + "/a");
        const WalkedItem b = *WalkedItem::ofPath(dir + "/b");
        fillDisk(disk + "/filler");
        {
            RecoveryRecord record({RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, a),
                                   RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, b)});
            EXPECT_EQ(FileOperations::shared().removeWalked(a, record.slot(0)).status, Status::moved);
            EXPECT_EQ(recordsIn(runtime), 1u);
            EXPECT_EQ(recordsIn(RecoveryRecord::folder()), 0u);
            record.hold(1, true);  // a step of the batch still under way when it ends
            ::unlink((disk + "/filler").c_str());
        }
        EXPECT_EQ(recordsIn(runtime), 0u);
        EXPECT_EQ(recordsIn(RecoveryRecord::folder()), 1u);
        RecoveryRecord::resolveLeftovers();
        EXPECT_EQ(recordsIn(RecoveryRecord::folder()), 0u);
        EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"b"});

        // A record left in the runtime folder that a start cannot settle yet (its folder is away).
        const std::string away = disk + "/home/away";
        writeFile(away + "/item", "chosen");
        const RecoveryRecord::Entry entry = *RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, away + "/item");
        fillDisk(disk + "/filler");
        const LeftRecord left = leaveRecord({entry});
        EXPECT_EQ(recordsIn(runtime), 1u);
        ::rename(away.c_str(), (away + "-elsewhere").c_str());
        ::unlink((disk + "/filler").c_str());
        RecoveryRecord::resolveLeftovers();
        EXPECT_EQ(recordsIn(runtime), 0u);
        EXPECT_EQ(recordsIn(RecoveryRecord::folder()), 1u);
        // Back, it is settled from there.
        ::rename((away + "-elsewhere").c_str(), away.c_str());
        RecoveryRecord::resolveLeftovers();
        EXPECT_EQ(recordsIn(RecoveryRecord::folder()), 0u);
        EXPECT_EQ(readFile(away + "/item"), "chosen");
        return !::testing::Test::HasFailure();
    });
    if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(status, 0);
}

TEST(Recovery, ASecondStartLeavesARunningBatchAlone)
{
    const std::string base = TestEnvironment::scratch("batch");
    if (TestEnvironment::childRole() == "batch") {
        FileOperations::setStepHookForTests([&](FileOperations::Step step, const std::string& path) {
            if (step != FileOperations::Step::renamedAway || !path.ends_with("/f0")) return;
            writeFile(base + "/paused", "");
            TestEnvironment::waitForFile(base + "/go");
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
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return Paths::exists(base + "/paused"); }));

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
// Every file and link below `folder`, by its path there, with its content (a link: its target).
using Listing = std::vector<std::pair<std::string, std::string>>;
void listInto(const std::string& folder, const std::string& prefix, Listing& out)
{
    for (const std::string& name : entriesOf(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        ::lstat(path.c_str(), &st);
        if (S_ISDIR(st.st_mode)) listInto(path, prefix + name + "/", out);
        else out.emplace_back(prefix + name, S_ISLNK(st.st_mode) ? linkTarget(path) : readFile(path));
    }
}
// The row's folder, and the home Trash as "Trash/…".
Listing listing(const std::string& dir)
{
    Listing out;
    listInto(dir, "", out);
    if (Paths::exists(trash())) listInto(trash(), "Trash/", out);
    std::sort(out.begin(), out.end());
    return out;
}

// `folder` mounted read-only over itself for the life of the process (a private mount namespace).
bool mountReadOnly(const std::string& folder)
{
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
}  // namespace

TEST(Recovery, WhatALeftRecordNamesIsSettledByItsRules)
{
    // One start over what the kill left: what changes just before it, and what is there after it.
    struct Start {
        std::function<void(const std::string& dir)> before;
        bool readOnly = false;  // the row's folder is read-only during this start (a fault that goes away)
        std::function<Listing(const LeftRecord&)> expected;
        // And then one line of this start names the record, and one more where its item waits
        // under a private name, when that name is there.
        bool recordKept = false;
    };
    // "vol" in the row's folder: none, or a volume of its own made in an image.
    enum class Volume { none, ext4, btrfs };
    struct Case {
        std::string what;
        // Sets up the folder `dir` as it was when the batch recorded its entries.
        std::function<std::vector<RecoveryRecord::Entry>(const std::string& dir)> entries;
        std::function<void(const std::string& dir, const LeftRecord&)> left;  // what the kill left
        std::vector<Start> starts;
        Volume volume = Volume::none;
    };
    auto removalIn = [](const std::string& sub) {
        return [sub](const std::string& dir) {
            writeFile(dir + "/" + sub + "item", "chosen");
            return std::vector{*RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, dir + "/" + sub + "item")};
        };
    };
    const auto removal = removalIn("");
    auto move = [](const std::string& dir) {
        writeFile(dir + "/item", "chosen");
        ::mkdir((dir + "/to").c_str(), 0700);
        return std::vector{*RecoveryRecord::entryOf(RecoveryRecord::Kind::move, dir + "/item", dir + "/to/item")};
    };
    // A Trash item and its info file, moved as a pair from the Trash "bin" into the store "store".
    auto pair = [](const std::string& dir) {
        writeFile(dir + "/bin/files/x", "chosen");
        writeFile(dir + "/bin/info/x.trashinfo", "its info");
        ::mkdir((dir + "/store").c_str(), 0700);
        using Kind = RecoveryRecord::Kind;
        std::vector entries{*RecoveryRecord::entryOf(Kind::move, dir + "/bin/files/x", dir + "/store/A_x"),
                            *RecoveryRecord::entryOf(Kind::move, dir + "/bin/info/x.trashinfo", dir + "/store/B_x.trashinfo")};
        entries[1].pairedWith = 0;
        return entries;
    };
    auto trashed = [](const std::string& dir) {
        writeFile(dir + "/item", "chosen");
        return std::vector{*RecoveryRecord::entryOf(RecoveryRecord::Kind::trash, dir + "/item")};
    };
    auto renameAwayIn = [](std::string sub) {
        return [sub](const std::string& dir, const LeftRecord& l) {
            ::rename((dir + "/" + sub + "item").c_str(), (dir + "/" + sub + l.away[0]).c_str());
        };
    };
    const auto renameAway = renameAwayIn("");
    auto moveAway = [](const std::string& from, const std::string& to) {
        return [from, to](const std::string& dir) { ::rename((dir + "/" + from).c_str(), (dir + "/" + to).c_str()); };
    };
    auto only = [](Listing listing) { return [listing](const LeftRecord&) { return listing; }; };
    // The same inode with other bytes (written in place): to a record, a later file that got the
    // recorded inode number.
    auto rewrite = [](const std::string& path) { writeFile(path, "a later file"); };
    // The volume taken away, its mount point left empty; then back on the device it had, or the same
    // file system (a copy of its image) on another.
    dev_t volumeDevice = 0;
    // What the row recorded and what its kill left, for the starts that put something in its way.
    std::vector<RecoveryRecord::Entry> recorded;
    LeftRecord recordedLeft;
    auto volumeDev = [](const std::string& dir) {
        struct stat st {};
        ::stat((dir + "/vol").c_str(), &st);
        return st.st_dev;
    };
    auto volumeAway = [](const std::string& dir) { EXPECT_TRUE(unmountKeepingLoopDevice(dir + "/vol")); };
    auto volumeBack = [&](bool anotherDevice) {
        return [&, anotherDevice](const std::string& dir) {
            ASSERT_TRUE(mountAgain(dir + "-vol.img", dir + "/vol", anotherDevice));
            EXPECT_EQ(volumeDev(dir) == volumeDevice, !anotherDevice);
        };
    };
    // Away, and another disk, new from mkfs, under the number it had. Where the item waited under its
    // private name, that disk holds a file of that name with the recorded inode number, size and
    // time (the first file of a new ext4 file system gets the number the first disk's item had):
    // all that tells it from the item is its file system.
    auto anotherDisk = [&](const std::string& dir) {
        volumeAway(dir);
        ASSERT_TRUE(mountAnotherDiskUnderItsNumber(dir + "-vol.img", dir + "/vol", dir + "-vol.kept.img"));
        EXPECT_EQ(volumeDev(dir), volumeDevice);
        const RecoveryRecord::Entry& e = recorded[0];
        if (e.kind == RecoveryRecord::Kind::trash || Paths::parentPath(e.path) != dir + "/vol") return;
        const std::string planted = dir + "/vol/" + recordedLeft.away[0];
        writeFile(planted, "theirs");
        const timespec times[2] = {{0, UTIME_OMIT}, {e.identity.mtimeNs / 1000000000, e.identity.mtimeNs % 1000000000}};
        ::utimensat(AT_FDCWD, planted.c_str(), times, AT_SYMLINK_NOFOLLOW);
        struct stat st {};
        ::lstat(planted.c_str(), &st);
        EXPECT_EQ(FileIdentity::of(st).mtimeNs, e.identity.mtimeNs);
        EXPECT_EQ(st.st_ino, e.identity.inode) << "the other disk's file no longer gets the recorded inode number";
    };
    auto plantedToo = [](std::function<Listing(const LeftRecord&)> listing) -> std::function<Listing(const LeftRecord&)> {
        return [listing](const LeftRecord& l) {
            Listing out = listing(l);
            out.emplace_back("vol/item", "theirs");
            std::sort(out.begin(), out.end());
            return out;
        };
    };
    // The other disk gone, and the first one back: the copy of its image kept, on another loop device.
    auto firstDiskBack = [&](const std::string& dir) {
        ASSERT_EQ(::umount2((dir + "/vol").c_str(), 0), 0);
        ASSERT_TRUE(mountAgain(dir + "-vol.kept.img", dir + "/vol", false));
        EXPECT_NE(volumeDev(dir), volumeDevice);
    };
    // btrfs gives a volume an anonymous number at each mount: another mount takes the one it had.
    constexpr int kNumberKept = 78;
    auto btrfsAgain = [&](const std::string& dir) {
        ASSERT_TRUE(mountAgainUnderAnotherNumber(dir + "-vol.img", dir + "/vol", dir + "-placeholder"));
        if (volumeDev(dir) == volumeDevice) ::_exit(kNumberKept);
    };
    const std::string volumeTrashInfo = "vol/.Trash-" + std::to_string(::geteuid()) + "/info/item.trashinfo";
    std::vector<Case> cases = {
        {"a removal renamed away is finished", removal, renameAway, {{{}, false, only({})}}},
        {"an entry that is not the one recorded goes back", removal,
         [](const std::string& dir, const LeftRecord& l) {
             writeFile(dir + "/" + l.away[0], "someone else's");  // made first: not the recorded inode again
             ::unlink((dir + "/item").c_str());
         },
         {{{}, false, only({{"item", "someone else's"}})}}},
        {"and when its name is taken, beside it under a name that keeps it", removal,
         [](const std::string& dir, const LeftRecord& l) {
             writeFile(dir + "/" + l.away[0], "someone else's");
             ::rename((dir + "/item").c_str(), (dir + "/kept").c_str());
             writeFile(dir + "/item", "new");
             ::unlink((dir + "/kept").c_str());
         },
         {{{}, false, only({{"item", "new"}, {"item (recovered)", "someone else's"}})}}},
        {"a move whose copy was not in place is undone", move,
         [&](const std::string& dir, const LeftRecord& l) {
             renameAway(dir, l);
             writeFile(dir + "/to/" + l.copy[0], "cho");
         },
         {{{}, false, only({{"item", "chosen"}})}}},
        {"a move whose copy is in place loses its source", move,
         [&](const std::string& dir, const LeftRecord& l) {
             renameAway(dir, l);
             writeFile(dir + "/to/item", "chosen");
         },
         {{{}, false, only({{"to/item", "chosen"}})}}},
        {"a copy cut short goes", move, [](const std::string& dir, const LeftRecord& l) { writeFile(dir + "/to/" + l.copy[0], "ch"); },
         {{{}, false, only({{"item", "chosen"}})}}},
        {"a batch that never reached the item leaves it", removal, [](const std::string&, const LeftRecord&) {},
         {{{}, false, only({{"item", "chosen"}})}}},
        {"the target's folder missing: nothing is touched until it is back", move,
         [&](const std::string& dir, const LeftRecord& l) {
             renameAway(dir, l);
             writeFile(dir + "/to/" + l.copy[0], "chosen");
         },
         {{moveAway("to", "to-away"), false,
           [](const LeftRecord& l) { return Listing{{l.away[0], "chosen"}, {"to-away/" + l.copy[0], "chosen"}}; }, true},
          {moveAway("to-away", "to"), false, only({{"item", "chosen"}})}}},
        {"the target's folder missing, its copy in place", move,
         [&](const std::string& dir, const LeftRecord& l) {
             renameAway(dir, l);
             writeFile(dir + "/to/item", "chosen");
         },
         {{moveAway("to", "to-away"), false,
           [](const LeftRecord& l) { return Listing{{l.away[0], "chosen"}, {"to-away/item", "chosen"}}; }, true},
          {moveAway("to-away", "to"), false, only({{"to/item", "chosen"}})}}},
        {"the source's folder missing, then back at the following start", removalIn("src/"),
         [](const std::string& dir, const LeftRecord& l) {
             ::rename((dir + "/src/item").c_str(), (dir + "/src/" + l.away[0]).c_str());
         },
         {{moveAway("src", "src-away"), false, [](const LeftRecord& l) { return Listing{{"src-away/" + l.away[0], "chosen"}}; }, true},
          {moveAway("src-away", "src"), false, only({})}}},
        {"the original name taken, then freed", move,
         [&](const std::string& dir, const LeftRecord& l) {
             renameAway(dir, l);  // and neither its copy nor its target is there
             writeFile(dir + "/item", "someone else's");
         },
         {{{}, false, [](const LeftRecord& l) { return Listing{{l.away[0], "chosen"}, {"item", "someone else's"}}; }, true},
          {[](const std::string& dir) { ::unlink((dir + "/item").c_str()); }, false, only({{"item", "chosen"}})}}},
        {"putBack failing once", removal,
         [](const std::string& dir, const LeftRecord& l) {
             writeFile(dir + "/" + l.away[0], "someone else's");
             ::unlink((dir + "/item").c_str());
         },
         {{{}, true, [](const LeftRecord& l) { return Listing{{l.away[0], "someone else's"}}; }, true},
          {{}, false, only({{"item", "someone else's"}})}}},
        {"a companion that is the entry recorded follows its item", pair,
         [](const std::string& dir, const LeftRecord&) { ::rename((dir + "/bin/files/x").c_str(), (dir + "/store/A_x").c_str()); },
         {{{}, false, only({{"store/A_x", "chosen"}, {"store/B_x.trashinfo", "its info"}})}}},
        {"a companion's place taken by a file trashed later", pair,
         [](const std::string& dir, const LeftRecord&) {
             ::rename((dir + "/bin/files/x").c_str(), (dir + "/store/A_x").c_str());
             ::unlink((dir + "/bin/info/x.trashinfo").c_str());  // the Trash emptied, and another x trashed
             writeFile(dir + "/bin/files/x", "a later x");
             writeFile(dir + "/bin/info/x.trashinfo", "a later x's info");
         },
         {{{}, false, only({{"bin/files/x", "a later x"}, {"bin/info/x.trashinfo", "a later x's info"}, {"store/A_x", "chosen"}})}}},
        {"a companion rewritten since it was recorded (its inode number given to another file)", pair,
         [](const std::string& dir, const LeftRecord&) {
             ::rename((dir + "/bin/files/x").c_str(), (dir + "/store/A_x").c_str());
             TestEnvironment::writeFile(dir + "/bin/info/x.trashinfo.new", "another x's info");
             ::truncate((dir + "/bin/info/x.trashinfo").c_str(), 0);  // the same inode, other bytes
             const std::string text = readFile(dir + "/bin/info/x.trashinfo.new");
             const int fd = ::open((dir + "/bin/info/x.trashinfo").c_str(), O_WRONLY | O_CLOEXEC);
             EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
             ::close(fd);
             ::unlink((dir + "/bin/info/x.trashinfo.new").c_str());
         },
         {{{}, false, only({{"bin/files/x", "chosen"}, {"bin/info/x.trashinfo", "another x's info"}})}}},
        {"an empty info file left by a kill", trashed,
         [](const std::string&, const LeftRecord&) { writeFile(trash() + "/info/item.trashinfo", ""); },
         {{{}, false, only({{"item", "chosen"}})}}},
        {"a cut-short info file left by a kill", trashed,
         [](const std::string& dir, const LeftRecord&) {
             writeFile(trash() + "/info/item.trashinfo", "[Trash Info]\nPath=" + Paths::percentEncoded(dir + "/it"));
         },
         {{{}, false, only({{"item", "chosen"}})}}},
        {"a private name held by a later file that got the recorded inode number", removal,
         [&](const std::string& dir, const LeftRecord& l) {
             rewrite(dir + "/item");
             renameAway(dir, l);
         },
         {{{}, false, only({{"item", "a later file"}})}}},
        {"a moved source's private name held by a later file with its inode number", move,
         [&](const std::string& dir, const LeftRecord& l) {
             rewrite(dir + "/item");
             renameAway(dir, l);
             writeFile(dir + "/to/item", "chosen");
         },
         {{{}, false, only({{"item", "a later file"}, {"to/item", "chosen"}})}}},
    };
    // At the top of a volume: away, its mount point left empty, nothing is settled by what the
    // empty folder lacks, and the entry stays recorded. Back, under the number it had or another
    // (the same file system), the entry is settled as ever. Another disk under its number is not
    // reached: nothing there is removed, what is found there under a private name goes back under
    // its own, and the entry waits for the first disk.
    struct VolumeRow {
        const char* what;
        std::function<std::vector<RecoveryRecord::Entry>(const std::string& dir)> entries;
        std::function<void(const std::string& dir, const LeftRecord&)> left;
        std::function<Listing(const LeftRecord&)> whileAway, back;
        bool waitsOnTheVolume = false;  // the item waits under its private name on the volume
    };
    auto moveOf = [](std::string from, std::string to) {
        return [from, to](const std::string& dir) {
            writeFile(dir + "/" + from + "item", "chosen");
            ::mkdir((dir + "/" + to).c_str(), 0700);
            return std::vector{*RecoveryRecord::entryOf(RecoveryRecord::Kind::move, dir + "/" + from + "item", dir + "/" + to + "item")};
        };
    };
    const VolumeRow volumeRows[] = {
        {"a removal", removalIn("vol/"), renameAwayIn("vol/"), only({}), only({}), true},
        {"a move off the volume with its copy in place", moveOf("vol/", "to/"),
         [&](const std::string& dir, const LeftRecord& l) {
             renameAwayIn("vol/")(dir, l);
             writeFile(dir + "/to/item", "chosen");
         },
         only({{"to/item", "chosen"}}), only({{"to/item", "chosen"}}), true},
        {"a move onto the volume with its copy not in place", moveOf("", "vol/"),
         [&](const std::string& dir, const LeftRecord& l) {
             renameAwayIn("")(dir, l);
             writeFile(dir + "/vol/" + l.copy[0], "chosen");
         },
         [](const LeftRecord& l) { return Listing{{l.away[0], "chosen"}}; }, only({{"item", "chosen"}})},
        {"a move onto the volume with its copy in place", moveOf("", "vol/"),
         [&](const std::string& dir, const LeftRecord& l) {
             renameAwayIn("")(dir, l);
             writeFile(dir + "/vol/item", "chosen");
         },
         [](const LeftRecord& l) { return Listing{{l.away[0], "chosen"}}; }, only({{"vol/item", "chosen"}})},
        {"a Trash record", [&](const std::string& dir) { return trashed(dir + "/vol"); },
         [&](const std::string& dir, const LeftRecord&) { writeFile(dir + "/" + volumeTrashInfo, ""); }, only({}),
         only({{"vol/item", "chosen"}})},
    };
    for (const VolumeRow& r : volumeRows) {
        const std::string what = r.what;
        cases.push_back({what + " at a volume's top, the volume away, then back", r.entries, r.left,
                         {{volumeAway, false, r.whileAway, true}, {volumeBack(false), false, r.back}}, Volume::ext4});
        cases.push_back({what + " at a volume's top, the volume away, then back on another device", r.entries, r.left,
                         {{volumeAway, false, r.whileAway, true}, {volumeBack(true), false, r.back}}, Volume::ext4});
        cases.push_back({what + " at a volume's top, another disk under its device number, then the volume back", r.entries, r.left,
                         {{anotherDisk, false, r.waitsOnTheVolume ? plantedToo(r.whileAway) : r.whileAway, true},
                          {firstDiskBack, false, r.back}},
                         Volume::ext4});
        cases.push_back({what + " at the top of a btrfs volume mounted again under another device number", r.entries, r.left,
                         {{btrfsAgain, false, r.back}}, Volume::btrfs});
    }
    // Only what is there is named: a private path in a line must exist.
    const QRegularExpression privatePath(QStringLiteral("/\\S*/\\.tarnby-[a-z0-9]+-[0-9]+(-copy)?"));
    int n = 0;
    std::set<std::string> skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = TestEnvironment::scratch("case" + std::to_string(n++));
        if (Paths::exists(trash())) FileOperations::shared().removeTree(trash());
        auto play = [&] {
            recorded = c.entries(dir);
            recordedLeft = leaveRecord(recorded);
            const std::vector<RecoveryRecord::Entry>& entries = recorded;
            const LeftRecord& left = recordedLeft;
            // Where the item waits under its private name, when it does.
            const std::string keptAt =
                entries[0].kind == RecoveryRecord::Kind::trash ? std::string() : Paths::join(Paths::parentPath(entries[0].path), left.away[0]);
            c.left(dir, left);
            for (size_t s = 0; s < c.starts.size(); ++s) {
                SCOPED_TRACE("start " + std::to_string(s + 1));
                const Start& start = c.starts[s];
                if (start.before) start.before(dir);
                auto run = [&] {
                    LogCapture log;
                    RecordSettling::newStartForTests();
                    RecoveryRecord::resolveLeftovers();
                    EXPECT_EQ(listing(dir), start.expected(left));
                    const std::vector<std::string> kept = unfinishedRecords();
                    EXPECT_EQ(kept.size(), start.recordKept ? 1u : 0u);
                    const QStringList lines = log.messages(QStringLiteral("com.tarnby.app.delete"));
                    for (const QString& line : lines)
                        for (auto m = privatePath.globalMatch(line); m.hasNext();)
                            EXPECT_TRUE(Paths::exists(m.next().captured().toStdString())) << line.toStdString();
                    if (start.recordKept && kept.size() == 1) {
                        EXPECT_EQ(lines.filter(QString::fromStdString(kept[0])).size(), 1) << lines.join(QStringLiteral("\n")).toStdString();
                        if (!keptAt.empty()) {
                            EXPECT_EQ(lines.filter(QString::fromStdString(keptAt)).size(), Paths::exists(keptAt) ? 1 : 0)
                                << lines.join(QStringLiteral("\n")).toStdString();
                        }
                    }
                    return !::testing::Test::HasFailure();
                };
                if (!start.readOnly) {
                    run();
                    continue;
                }
                const int status = TestEnvironment::runWithPrivateMounts([&] { return mountReadOnly(dir) && run(); });
                if (status == TestEnvironment::kMountsNotAllowed) {
                    skipped.insert("mounting is not allowed here");
                    return;
                }
                EXPECT_EQ(status, 0);
            }
        };
        if (c.volume == Volume::none) {
            play();
            continue;
        }
        const int status = TestEnvironment::runWithPrivateMounts([&] {
            const bool mounted = c.volume == Volume::btrfs ? mountBtrfsImage(dir + "-vol.img", dir + "/vol")
                                                           : mountExt4Image(dir + "-vol.img", dir + "/vol");
            if (!mounted) ::_exit(TestEnvironment::kMountsNotAllowed);
            volumeDevice = volumeDev(dir);
            play();
            return !::testing::Test::HasFailure();
        });
        if (status == TestEnvironment::kMountsNotAllowed)
            skipped.insert(c.volume == Volume::btrfs ? "a btrfs volume cannot be made or mounted here (btrfs-progs, loop mounts)"
                                                     : "mounting a volume of its own is not allowed here");
        else if (status == kNumberKept)
            skipped.insert("btrfs got back the device number it had (another mount freed one meanwhile)");
        else
            EXPECT_EQ(status, 0);
        // A record a row keeps on purpose is not the next row's.
        for (const std::string& kept : unfinishedRecords()) ::unlink((RecoveryRecord::folder() + "/" + kept).c_str());
    }
    if (!skipped.empty()) {
        std::string why;
        for (const std::string& s : skipped) why += (why.empty() ? "" : "; ") + s;
        GTEST_SKIP() << why << " (the rows that need it were not tried)";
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

TEST(Recovery, ARecordsFolderThatCannotBeUsedIsSetAsideAndMadeAnew)
{
    constexpr uid_t kNobody = 65534;
    constexpr uid_t kSomeone = 4242;
    struct Case {
        const char* what;
        bool asNobody;  // the removal runs as "nobody", whose home it is
        // Leaves the folder as a run before left it; `data` is the data folder of the home.
        std::function<void(const std::string& data)> leave;
        const char* setAside;  // the folder that is set aside, below the data folder; none when it is kept
    };
    // Whose it is does not count, only whether this run can use it and nobody else can write it.
    auto someones = [](mode_t mode) {
        return [mode](const std::string& data) {
            writeFile(data + "/MirelsCleaner/Unfinished/old.record", "someone's");
            ::chown((data + "/MirelsCleaner/Unfinished").c_str(), kSomeone, kSomeone);
            ::chmod((data + "/MirelsCleaner/Unfinished").c_str(), mode);
        };
    };
    const Case cases[] = {
        {"made by a run as root with the user's home", true,
         [](const std::string& data) {
             ASSERT_EQ(FileOperations::shared().makeFolder(data + "/MirelsCleaner/Unfinished", 0700), QString());
         },
         "MirelsCleaner"},
        {"another user's", false, someones(0700), nullptr},
        {"another user's that others can write", false, someones(0777), "MirelsCleaner/Unfinished"},
        {"this user's that others can write", false,
         [](const std::string& data) {
             ASSERT_EQ(FileOperations::shared().makeFolder(data + "/MirelsCleaner/Unfinished", 0700), QString());
             for (const char* p : {"/MirelsCleaner", "/MirelsCleaner/Unfinished"}) ::chmod((data + p).c_str(), 0777);
         },
         nullptr},
        {"not a folder", false, [](const std::string& data) { writeFile(data + "/MirelsCleaner/Unfinished", "a file"); },
         "MirelsCleaner/Unfinished"},
        {"not writable", true,
         [](const std::string& data) {
             ASSERT_EQ(FileOperations::shared().makeFolder(data + "/MirelsCleaner/Unfinished"), QString());
             for (const char* p : {"/MirelsCleaner", "/MirelsCleaner/Unfinished"}) ::chown((data + p).c_str(), kNobody, kNobody);
             ::chmod((data + "/MirelsCleaner/Unfinished").c_str(), 0500);
         },
         "MirelsCleaner/Unfinished"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string home = TestEnvironment::scratch("home" + std::to_string(n++));
        const std::string data = home + "/.local/share";
        ASSERT_EQ(FileOperations::shared().makeFolder(data), QString());
        if (c.asNobody) {
            for (std::string p = home; p.size() > 1; p = Paths::parentPath(p)) {
                struct stat st {};
                if (::stat(p.c_str(), &st) == 0 && (st.st_mode & 0005) != 0005) ::chmod(p.c_str(), st.st_mode | 0005);
            }
            for (const std::string& p : {home, home + "/.local", data}) ::chown(p.c_str(), kNobody, kNobody);
        }
        c.leave(data);
        struct stat left {};
        ::lstat((data + "/MirelsCleaner/Unfinished").c_str(), &left);
        // A removal with its record, as a cleanup makes it.
        auto removeOne = [&] {
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            writeFile(home + "/item", "chosen");
            const WalkedItem item = *WalkedItem::ofPath(home + "/item");
            RecoveryRecord record({RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, item)});
            const FileOperations::MoveResult r = FileOperations::shared().removeWalked(item, record.slot(0));
            EXPECT_EQ(r.status, Status::moved) << r.error.toStdString();
            return r.status == Status::moved && !Paths::exists(home + "/item");
        };
        LogCapture log;
        if (c.asNobody) {
            EXPECT_EQ(TestEnvironment::runUnprivileged(removeOne), 0);
        } else {
            EXPECT_TRUE(removeOne());
            EXPECT_EQ(log.messages(QStringLiteral("com.tarnby.app.delete")).filter(QStringLiteral("set aside")).isEmpty(), !c.setAside);
        }
        struct stat st {};
        ASSERT_EQ(::lstat((data + "/MirelsCleaner/Unfinished").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        if (!c.setAside) {
            // Kept as it was, with what it held; only the write others had is taken away.
            EXPECT_EQ(entriesOf(data), std::vector<std::string>{"MirelsCleaner"});
            EXPECT_EQ(entriesOf(data + "/MirelsCleaner"), std::vector<std::string>{"Unfinished"});
            EXPECT_EQ(st.st_ino, left.st_ino);
            EXPECT_EQ(st.st_uid, left.st_uid);
            EXPECT_EQ(st.st_mode & 07777, st.st_uid == ::geteuid() ? 0700u : left.st_mode & 07777);
            EXPECT_EQ(modeOf(data + "/MirelsCleaner") & 022, 0u);
            if (st.st_uid == kSomeone) {
                EXPECT_EQ(readFile(data + "/MirelsCleaner/Unfinished/old.record"), "someone's");
            }
            continue;
        }
        // Kept beside itself, and made anew as the remover's own.
        const std::string setAside = data + "/" + c.setAside;
        const std::vector<std::string> beside = entriesOf(Paths::parentPath(setAside));
        EXPECT_EQ(std::count_if(beside.begin(), beside.end(),
                                [&](const std::string& e) { return e.starts_with(Paths::lastComponent(setAside) + ".unreadable-"); }),
                  1);
        EXPECT_EQ(st.st_uid, c.asNobody ? kNobody : ::geteuid());
    }
}

TEST(Recovery, AStopCutsOffARemovalOrACopyAtASafeStep)
{
    // A stop (the quit) asked for part-way: a removal leaves the rest under its private name with
    // its record kept, which the next start finishes; a cross-volume copy is undone, its source whole.
    constexpr int kFiles = 20;
    struct Case {
        const char* what;
        bool copy;
    };
    const Case cases[] = {{"a removal", false}, {"a move across volumes", true}};
    // Asks for the stop as the sixth file goes (removal) or is copied (move).
    class Stopping : public FileOperations {
    public:
        mutable int copied = 0;
        QString copyData(int fromFd, int toFd, const std::string& fromPath) const override
        {
            if (++copied == 6) AppLifetime::requestStop();
            return FileOperations::copyData(fromFd, toFd, fromPath);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string other = c.copy ? otherVolumeFolder() : std::string();
        if (c.copy && other.empty()) continue;  // no second file system here
        const std::string dir = TestEnvironment::scratch(c.what);
        for (int i = 0; i < kFiles; ++i) writeFile(dir + "/item/f" + std::to_string(i), "chosen");
        const WalkedItem item = *WalkedItem::ofPath(dir + "/item");
        Stopping files;
        int removing = 0;
        FileOperations::setStepHookForTests([&](FileOperations::Step step, const std::string&) {
            if (step == FileOperations::Step::removing && ++removing == 6) AppLifetime::requestStop();
        });
        FileOperations::MoveResult r;
        {
            RecoveryRecord record({RecoveryRecord::entryOf(c.copy ? RecoveryRecord::Kind::move : RecoveryRecord::Kind::remove, item,
                                                           c.copy ? other + "/item" : std::string())});
            r = c.copy ? files.moveWalked(item, FileOperations::MoveTarget::at(other + "/item"), record.slot(0))
                       : files.removeWalked(item, record.slot(0));
        }
        FileOperations::setStepHookForTests({});
        EXPECT_EQ(r.status, Status::failed);
        EXPECT_TRUE(r.error.contains(FileOperations::errnoText(ECANCELED))) << r.error.toStdString();
        if (c.copy) {
            // Undone: the source whole at its name, no copy, nothing recorded.
            EXPECT_EQ(entriesOf(dir + "/item").size(), size_t(kFiles));
            EXPECT_TRUE(entriesOf(other).empty());
            EXPECT_TRUE(unfinishedRecords().empty());
        } else {
            // Left under its private name, part removed, and recorded for the next start.
            EXPECT_FALSE(Paths::exists(dir + "/item"));
            ASSERT_EQ(privateNamesIn(dir).size(), 1u);
            EXPECT_EQ(entriesOf(dir + "/" + privateNamesIn(dir)[0]).size(), size_t(kFiles - 6));  // the sixth goes, then it stops
            EXPECT_EQ(unfinishedRecords().size(), 1u);
        }
        AppLifetime::resetForTests();
        RecoveryRecord::resolveLeftovers();  // the next start
        EXPECT_TRUE(entriesOf(dir).empty() || entriesOf(dir) == std::vector<std::string>{"item"});
        EXPECT_TRUE(privateNamesIn(dir).empty());
        EXPECT_TRUE(unfinishedRecords().empty());
    }
}

namespace {
constexpr int kLongBatch = 3000;
std::string longName(int i) { return "item " + std::to_string(i) + " " + std::string(100, 'n'); }
std::vector<WalkedItem> longBatch(const std::string& dir)
{
    std::vector<WalkedItem> items;
    for (int i = 0; i < kLongBatch; ++i) items.push_back(*WalkedItem::ofPath(dir + "/" + longName(i)));
    return items;
}
bool removeAll(const std::vector<WalkedItem>& items)
{
    std::vector<RecoveryRecord::Entry> entries;
    for (const WalkedItem& item : items) entries.push_back(RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, item));
    RecoveryRecord record(std::move(entries));
    bool all = true;
    for (size_t i = 0; i < items.size(); ++i)
        all = FileOperations::shared().removeWalked(items[i], record.slot(i)).status == Status::moved && all;
    return all;
}
}  // namespace

TEST(Recovery, ALongBatchIsRecordedInChunksThatFitTheReserveEachBeforeItsNames)
{
    const std::string dir = TestEnvironment::scratch("batch");
    if (const std::string role = TestEnvironment::childRole(); !role.empty()) {
        if (role == "between two chunks") {
            auto written = std::make_shared<int>(0);
            RecoveryRecord::setWrittenHookForTests([written](const std::string&) {
                if (++*written == 2) ::raise(SIGKILL);
            });
        } else {
            auto renamed = std::make_shared<int>(0);
            FileOperations::setStepHookForTests([renamed](FileOperations::Step step, const std::string&) {
                if (step == FileOperations::Step::renamedAway && ++*renamed == kLongBatch / 2) ::raise(SIGKILL);
            });
        }
        removeAll(longBatch(dir));
        ::_exit(0);
    }
    for (int i = 0; i < kLongBatch; ++i) writeFile(dir + "/" + longName(i), "chosen");

    // Each chunk fits the room kept for a full disk, is written before any name of its entries
    // exists, and the chunk before it is gone by then (its entries all settled).
    int chunks = 0;
    RecoveryRecord::setWrittenHookForTests([&](const std::string& path) {
        ++chunks;
        EXPECT_LE(readFile(path).size(), 256u * 1024u);
        EXPECT_EQ(unfinishedRecords(), std::vector<std::string>{Paths::lastComponent(path)});
        const std::string token = Paths::lastComponent(path).substr(0, Paths::lastComponent(path).find('.'));
        for (const std::string& name : privateNamesIn(dir)) EXPECT_FALSE(name.starts_with(".tarnby-" + token)) << name;
    });
    EXPECT_TRUE(removeAll(longBatch(dir)));
    RecoveryRecord::setWrittenHookForTests({});
    EXPECT_GE(chunks, 3);
    EXPECT_TRUE(entriesOf(dir).empty());
    EXPECT_TRUE(unfinishedRecords().empty());

    // A kill between two chunks, or inside a later one, is settled by the next start.
    for (const char* kill : {"between two chunks", "inside a later chunk"}) {
        SCOPED_TRACE(kill);
        for (int i = 0; i < kLongBatch; ++i) writeFile(dir + "/" + longName(i), "chosen");
        const pid_t child = TestEnvironment::spawnChild(kill);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        RecoveryRecord::resolveLeftovers();
        EXPECT_TRUE(privateNamesIn(dir).empty());
        EXPECT_TRUE(unfinishedRecords().empty());
        const std::vector<std::string> left = entriesOf(dir);
        for (const std::string& name : left) EXPECT_EQ(readFile(dir + "/" + name), "chosen");
        if (std::string(kill) == "inside a later chunk") {
            EXPECT_EQ(left.size(), size_t(kLongBatch / 2));
        }
        for (const std::string& name : left) ::unlink((dir + "/" + name).c_str());
    }
}

TEST(Recovery, RecordsOfTheVersionsBeforeAreStillSettled)
{
    // Left by earlier versions: version 1 without size and time, neither with the file systems of
    // the folders, the item's folder then taken to be on the item's own; version 3 with the folders'
    // devices, but no file system known by a stable id: each is known by its device.
    struct Case {
        const char* what;
        int version;
        bool renamedAway;
        bool rewritten;        // the file got other bytes after its line was written (its inode number reused)
        bool otherDevice;      // the line names another file system than the folder's
        const char* expected;  // the folder's only file afterwards, or nothing
        bool recordKept;
    };
    const Case cases[] = {
        {"a removal of version 1", 1, true, false, false, nullptr, false},
        {"a removal of version 2", 2, true, false, false, nullptr, false},
        {"a removal of version 3", 3, true, false, false, nullptr, false},
        {"version 1 knows no size nor time", 1, true, true, false, nullptr, false},
        {"version 2 tells a later file by its size and time", 2, true, true, false, "a later file", false},
        {"version 3 tells a later file by its size and time", 3, true, true, false, "a later file", false},
        {"a folder on another file system than its item's is not settled by what it lacks", 2, false, false, true, "chosen", true},
        {"version 3: a folder on another device is not settled by what it lacks", 3, false, false, true, "chosen", true},
        {"version 3: the item renamed away on another device goes back", 3, true, false, true, "chosen", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = TestEnvironment::scratch("dir" + std::to_string(n++));
        writeFile(dir + "/item", "chosen");
        struct stat st {};
        ASSERT_EQ(::lstat((dir + "/item").c_str(), &st), 0);
        if (c.rewritten) writeFile(dir + "/item", "a later file");
        const std::string token = std::string("abcdefghijklmno") + char('p' + n);
        if (c.renamedAway) {
            ASSERT_EQ(::rename((dir + "/item").c_str(), (dir + "/.tarnby-" + token + "-0").c_str()), 0);
        }
        std::string line = "r " + std::to_string(st.st_dev + (c.otherDevice ? 1 : 0)) + " " + std::to_string(st.st_ino) + " 100000 -1 " +
                           Paths::percentEncoded(dir + "/item") + " -";
        if (c.version > 1) line += " " + std::to_string(st.st_size) + " " + std::to_string(FileIdentity::of(st).mtimeNs);
        if (c.version > 2) line += " " + std::to_string(st.st_dev + (c.otherDevice ? 1 : 0)) + " 0";
        ASSERT_EQ(FileOperations::shared().makeFolder(RecoveryRecord::folder()), QString());
        writeFile(RecoveryRecord::folder() + "/" + token + ".record",
                  "tarnby-unfinished " + std::to_string(c.version) + "\n" + line + "\nend\n");
        RecoveryRecord::resolveLeftovers();
        EXPECT_EQ(entriesOf(dir), c.expected ? std::vector<std::string>{"item"} : std::vector<std::string>{});
        if (c.expected) {
            EXPECT_EQ(readFile(dir + "/item"), c.expected);
        }
        EXPECT_EQ(unfinishedRecords().size(), c.recordKept ? 1u : 0u);
        for (const std::string& kept : unfinishedRecords()) ::unlink((RecoveryRecord::folder() + "/" + kept).c_str());
    }
}

TEST(Recovery, ARecordThatWaitsIsNamedOncePerStartWithOnlyThePrivateNamesThatAreThere)
{
    // Many items removed for good, killed part-way, and their folder then renamed away: each entry
    // waits, none under a private name that is there. One more waits under a private name that is
    // there: a move undone whose own name was taken meanwhile.
    constexpr int kAway = 30;
    const std::string dir = TestEnvironment::scratch("named");
    std::vector<RecoveryRecord::Entry> entries;
    for (int i = 0; i < kAway; ++i) {
        const std::string item = dir + "/src/item" + std::to_string(i);
        writeFile(item, "chosen");
        entries.push_back(*RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, item));
    }
    writeFile(dir + "/item", "chosen");
    ::mkdir((dir + "/to").c_str(), 0700);
    entries.push_back(*RecoveryRecord::entryOf(RecoveryRecord::Kind::move, dir + "/item", dir + "/to/item"));
    const LeftRecord left = leaveRecord(entries);
    for (int i = 0; i < kAway; ++i)
        ASSERT_EQ(::rename((dir + "/src/item" + std::to_string(i)).c_str(), (dir + "/src/" + left.away[i]).c_str()), 0);
    ASSERT_EQ(::rename((dir + "/src").c_str(), (dir + "/src-away").c_str()), 0);
    ASSERT_EQ(::rename((dir + "/item").c_str(), (dir + "/" + left.away[kAway]).c_str()), 0);
    writeFile(dir + "/item", "someone else's");
    const QString waitsAs = QString::fromStdString(dir + "/" + left.away[kAway]);

    for (const char* start : {"a start", "the next start"}) {
        SCOPED_TRACE(start);
        RecordSettling::newStartForTests();
        LogCapture log;
        RecoveryRecord::resolveLeftovers();
        RecoveryRecord::resolveLeftovers();  // the same start settles again as the quarantine loads
        const std::vector<std::string> kept = unfinishedRecords();
        ASSERT_EQ(kept.size(), 1u);
        const QStringList named = log.messages(QStringLiteral("com.tarnby.app.delete"));
        EXPECT_EQ(named.size(), 2) << named.join(QStringLiteral("\n")).toStdString();
        const QStringList record = named.filter(QString::fromStdString(kept[0]));
        ASSERT_EQ(record.size(), 1);
        EXPECT_TRUE(record[0].contains(QStringLiteral("31 of its 31 entries"))) << record[0].toStdString();
        EXPECT_EQ(named.filter(waitsAs).size(), 1);
        EXPECT_EQ(named.filter(QStringLiteral(".tarnby-")).size(), 1);
    }

    // Its folder back and its name free again, it is settled.
    ASSERT_EQ(::rename((dir + "/src-away").c_str(), (dir + "/src").c_str()), 0);
    ::unlink((dir + "/item").c_str());
    RecoveryRecord::resolveLeftovers();
    EXPECT_TRUE(unfinishedRecords().empty());
    EXPECT_TRUE(entriesOf(dir + "/src").empty());
    EXPECT_EQ(readFile(dir + "/item"), "chosen");
}
