// kill-series [RUNS]: real removals and moves killed (SIGKILL) at a random moment, then the next
// start, RUNS times per road (default 20). Each road first runs once whole to learn how long it
// takes; every later run is killed at a uniformly drawn point of that time. After the next start
// (the unfinished-work records settled, the quarantine loaded) it counts, over all runs, what is
// left where: private names, info files without their item and items without their info file,
// items lost, items found twice, deleted items back in the Trash, records and temporaries left.
// Any count above 0 but "killed" is a fault. The roads:
// - removing a 20,000-file cache folder for good (as Smart Clean's "Delete Permanently" does);
// - removing a 300-entry Trash for good, each item with its info file (the same);
// - quarantining a 300-entry Trash that lies on another file system (/dev/shm);
// - purging a Trash item of 20,000 files and its info file from the quarantine;
// - purging 300 Trash entries from the quarantine (Purge All).
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/LinuxPlaces.h"
#include "platform/RecoveryRecord.h"
#include "quarantine/QuarantineService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Declared here so posix_spawn can hand the child this process's environment, including the HOME
// and XDG folders that makeBase has just set.
extern char** environ;

namespace {
namespace fs = std::filesystem;

constexpr int kEntries = 300;
// Files in each Trash entry's folder; checkPairs counts an entry as lost when its folder holds any
// other number.
constexpr int kEntryFiles = 5;
constexpr int kBigFiles = 20000;

// Sums over every run of one road, one field per printed column; runs and killed are not faults,
// and every other field should stay 0.
struct Counts {
    int runs = 0;
    int killed = 0;
    int privateNames = 0;
    int infoWithoutItem = 0;
    int itemWithoutInfo = 0;
    int lost = 0;
    int doubled = 0;
    int backInTrash = 0;
    int recordsLeft = 0;
    int temporaries = 0;
    int unrecorded = 0;
};

// Creates any missing parent folders first. An unwritable fixture ends the whole series instead of
// being counted as a fault.
void write(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void makeFolder(const std::string& folder, int files)
{
    for (int i = 0; i < files; ++i) write(folder + "/f" + std::to_string(i), "file " + std::to_string(i));
}

// Returns -1 when the folder is gone, so a removal that finished (-1) can be told from one that
// left every file (kBigFiles) or only some. Counts regular files at any depth.
int fileCount(const std::string& folder)
{
    if (!fs::exists(folder)) return -1;
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

// Private names and temporaries anywhere below `root`.
void countLeftNames(const std::string& root, Counts& c)
{
    // A missing root adds nothing. One name can count twice, for example ".tarnby-x.tmp-1" adds
    // one private name and one temporary.
    if (!fs::exists(root)) return;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(".tarnby-")) ++c.privateNames;
        if (name.find(".tmp-") != std::string::npos) ++c.temporaries;
    }
}

// Reads only the top level of the record folder. It is called after resolveLeftovers, so each
// ".record" counted is one the next start did not settle.
int recordsLeft()
{
    int n = 0;
    const std::string folder = RecoveryRecord::folder();
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ".record" ? 1 : 0;
    return n;
}

// Lays out files/entry-i holding `files` files, with a matching info/entry-i.trashinfo for each
// entry.
void makeTrash(const std::string& trash, int entries, int files)
{
    for (int i = 0; i < entries; ++i) {
        const std::string name = "entry-" + std::to_string(i);
        makeFolder(trash + "/files/" + name, files);
        write(trash + "/info/" + name + ".trashinfo", "[Trash Info]\nPath=/home/user/" + name + "\nDeletionDate=2026-01-01T00:00:00\n");
    }
}

// The item path is dereferenced, so every entry's folder must exist. The info file is passed as
// returned, without a dereference.
std::vector<QuarantineService::WalkedUnit> trashUnits(const std::string& trash, int entries)
{
    std::vector<QuarantineService::WalkedUnit> units;
    for (int i = 0; i < entries; ++i) {
        const std::string name = "entry-" + std::to_string(i);
        units.push_back({*WalkedItem::ofPath(trash + "/files/" + name), true, WalkedItem::ofPath(trash + "/info/" + name + ".trashinfo")});
    }
    return units;
}

// Runs the event loop in 5 ms slices until the future ends, so work the future posts back to this
// thread can run. The void form returns nothing.
template <class T>
T wait(const QFuture<T>& f)
{
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

void waitLoaded(const QuarantineService& s)
{
    while (!s.isLoaded()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The quarantine store lives under the home directory, which makeBase points at a fresh folder for
// each run.
std::string storeDir() { return Paths::join(Paths::homeDirectory(), QuarantineService::kFolderName); }

// One road: its fixture, the work a child does (and is killed in), and what the next start must show.
struct Road {
    const char* name;
    // Runs in the parent before the child is spawned, so building the fixture is never part of the
    // timed or killed work.
    std::function<void(const std::string& base)> prepare;
    // Given the same base path as prepare, because the child finds the fixture by that path alone.
    std::function<void(const std::string& base)> work;  // in the child
    // Runs in the parent after RecoveryRecord::resolveLeftovers, and adds its findings to the
    // road's totals.
    std::function<void(const std::string& base, Counts&)> check;
};

std::string trashOf(const std::string& base) { return base + "/Trash"; }

// The store must finish loading before purgeAll is asked for. Both purge roads use this as their
// work.
void purgeAll(const std::string&)
{
    QuarantineService store(storeDir());
    waitLoaded(store);
    wait(store.purgeAll());
}

// The pairs of a Trash after the next start: an item and its info file together, or neither.
void checkPairs(const std::string& trash, int entries, Counts& c, bool deleted)
{
    for (int i = 0; i < entries; ++i) {
        const std::string name = "entry-" + std::to_string(i);
        const bool item = fs::exists(trash + "/files/" + name);
        const bool info = fs::exists(trash + "/info/" + name + ".trashinfo");
        if (info && !item) ++c.infoWithoutItem;
        if (item && !info) ++c.itemWithoutInfo;
        // Used by the Purge All road, where prepare has already moved every entry into the
        // quarantine; an item back at its Trash path counts here.
        if (deleted && item) ++c.backInTrash;
        // An entry that is present but incomplete counts as lost, for example 3 of its 5 files.
        if (item && fileCount(trash + "/files/" + name) != kEntryFiles) ++c.lost;  // a part of one
    }
}

// Built once, in the same order in parent and child, so the index passed on the child's command
// line picks the same road.
const std::vector<Road>& roads()
{
    static const std::vector<Road> all = {
        {"removing a 20,000-file cache folder",
         [](const std::string& base) { makeFolder(base + "/cache/big", kBigFiles); },
         [](const std::string& base) {
             const WalkedItem item = *WalkedItem::ofPath(base + "/cache/big");
             // The record holds a single remove entry for the folder, and the removal is handed
             // slot 0 of it.
             RecoveryRecord record({RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, item)});
             FileOperations::shared().removeWalked(item, record.slot(0));
         },
         [](const std::string& base, Counts& c) {
             countLeftNames(base + "/cache", c);
             const int left = fileCount(base + "/cache/big");
             // A folder that is gone (-1) or still whole passes. Any count in between, such as
             // 12,000 of 20,000, is a lost item.
             if (left != -1 && left != kBigFiles) ++c.lost;
         }},
        {"removing a 300-entry Trash",
         [](const std::string& base) { makeTrash(trashOf(base), kEntries, kEntryFiles); },
         [](const std::string& base) {
             std::vector<WalkedItem> walked;
             std::vector<RecoveryRecord::Entry> entries;
             for (int i = 0; i < kEntries; ++i) {
                 const std::string name = "entry-" + std::to_string(i);
                 walked.push_back(*WalkedItem::ofPath(trashOf(base) + "/files/" + name));
                 // Items and info files alternate, so walked[2k] is entry k's folder and
                 // walked[2k+1] is its info file. entries follows the same order, so slot i
                 // belongs to walked[i].
                 walked.push_back(*WalkedItem::ofPath(trashOf(base) + "/info/" + name + ".trashinfo"));
                 entries.push_back(RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, walked[walked.size() - 2]));
                 entries.push_back(RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, walked.back()));
                 // Points the info entry at its item's entry. For the first pair, entries.size()
                 // is 2, so pairedWith is 0.
                 entries.back().pairedWith = static_cast<long>(entries.size() - 2);
             }
             RecoveryRecord record(std::move(entries));
             // An info file is removed only after its item reported moved, so an item that fails
             // keeps its info file.
             for (size_t i = 0; i < walked.size(); i += 2)
                 if (FileOperations::shared().removeWalked(walked[i], record.slot(i)).status == FileOperations::MoveStatus::moved)
                     FileOperations::shared().removeWalked(walked[i + 1], record.slot(i + 1));
         },
         [](const std::string& base, Counts& c) {
             countLeftNames(trashOf(base), c);
             checkPairs(trashOf(base), kEntries, c, false);
         }},
        {"quarantining a 300-entry Trash on another file system",
         [](const std::string& base) { makeTrash(base + "/shm/Trash", kEntries, kEntryFiles); },
         [](const std::string& base) {
             QuarantineService store(storeDir());
             waitLoaded(store);
             wait(store.quarantineWalked(trashUnits(base + "/shm/Trash", kEntries), QStringLiteral("Trash")));
         },
         [](const std::string& base, Counts& c) {
             QuarantineService store(storeDir());
             waitLoaded(store);
             countLeftNames(base + "/shm", c);
             countLeftNames(storeDir(), c);
             // Counts the store's items by their original path. A path recorded twice adds 2.
             std::map<std::string, int> recorded;
             for (const QuarantineItem& r : store.items()) ++recorded[r.originalPath];
             const std::string trash = base + "/shm/Trash";
             for (int i = 0; i < kEntries; ++i) {
                 const std::string item = trash + "/files/entry-" + std::to_string(i);
                 // Counts every place an entry now lives. Still in the Trash and also in the store
                 // gives 2 (doubled); in neither gives 0 (lost).
                 const int places = (fs::exists(item) ? 1 : 0) + recorded[item];
                 if (places == 0) ++c.lost;
                 if (places > 1) ++c.doubled;
             }
             checkPairs(trash, kEntries, c, false);
             c.unrecorded += static_cast<int>(store.unrecordedItemCount());
         }},
        {"purging a Trash item of 20,000 files",
         [](const std::string& base) {
             makeFolder(trashOf(base) + "/files/entry-0", kBigFiles);
             write(trashOf(base) + "/info/entry-0.trashinfo", "[Trash Info]\nPath=/home/user/entry-0\n");
             QuarantineService store(storeDir());
             waitLoaded(store);
             // The single item is quarantined here in the parent, so the child's work is only the
             // purge.
             wait(store.quarantineWalked(trashUnits(trashOf(base), 1), QStringLiteral("Trash")));
         },
         purgeAll,
         [](const std::string& base, Counts& c) {
             QuarantineService store(storeDir());
             waitLoaded(store);
             countLeftNames(storeDir(), c);
             if (fs::exists(trashOf(base) + "/files/entry-0")) ++c.backInTrash;
             // An info file left at its Trash path is counted in the info-only column, whatever
             // became of the item.
             if (fs::exists(trashOf(base) + "/info/entry-0.trashinfo")) ++c.infoWithoutItem;
             c.unrecorded += static_cast<int>(store.unrecordedItemCount());
         }},
        {"purging 300 Trash entries (Purge All)",
         [](const std::string& base) {
             makeTrash(trashOf(base), kEntries, kEntryFiles);
             QuarantineService store(storeDir());
             waitLoaded(store);
             wait(store.quarantineWalked(trashUnits(trashOf(base), kEntries), QStringLiteral("Trash")));
         },
         purgeAll,
         [](const std::string& base, Counts& c) {
             QuarantineService store(storeDir());
             waitLoaded(store);
             countLeftNames(storeDir(), c);
             checkPairs(trashOf(base), kEntries, c, true);
             c.unrecorded += static_cast<int>(store.unrecordedItemCount());
         }},
    };
    return all;
}

// A fresh home (and, for the other file system, a folder in /dev/shm linked as base/shm).
std::string makeBase(const std::string& top, int n)
{
    const std::string base = top + "/run-" + std::to_string(n);
    const std::string home = base + "/home";
    // Each run gets its own home and data and config folders. Setting them in this process lets
    // the parent's checks and the spawned child use the same places.
    fs::create_directories(home + "/.local/share");
    fs::create_directories(home + "/.config");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    char shm[] = "/dev/shm/tarnby-kill-XXXXXX";
    // mkdtemp fills in the template in place. If it fails, no base/shm link is made.
    if (::mkdtemp(shm)) fs::create_directory_symlink(shm, base + "/shm");
    return base;
}

void removeBase(const std::string& base)
{
    std::error_code ignored;
    // The /dev/shm folder is removed through the link first, because remove_all on base removes
    // only the link itself. Errors are ignored.
    if (fs::is_symlink(base + "/shm")) fs::remove_all(fs::read_symlink(base + "/shm"), ignored);
    fs::remove_all(base, ignored);
}

pid_t startChild(const char* self, size_t road, const std::string& base)
{
    std::string r = std::to_string(road);
    std::vector<char*> argv{const_cast<char*>(self), const_cast<char*>("--child"), r.data(), const_cast<char*>(base.c_str()), nullptr};
    pid_t pid = -1;
    // Re-runs this same executable in child mode with the road index and base path. A failed spawn
    // ends the series.
    if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    return pid;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Child mode needs exactly three arguments. The child does only the road's work, so a kill
    // leaves whatever that work had reached.
    if (argc == 4 && std::string(argv[1]) == "--child") {
        roads()[std::stoul(argv[2])].work(argv[3]);
        return 0;
    }
    // Non-numeric or non-positive RUNS values become 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    char top[] = "/tmp/tarnby-kill-series-XXXXXX";
    if (!::mkdtemp(top)) return 1;
    // A fixed seed makes the fractions drawn for the kill moments the same on every invocation.
    std::mt19937 random(12345);
    std::printf("%-56s %5s %6s %7s %9s %9s %5s %7s %9s %7s %5s %10s\n", "road", "runs", "killed", "private", "info-only",
                "item-only", "lost", "doubled", "back-in-Trash", "records", "temps", "unrecorded");
    int n = 0;
    for (size_t r = 0; r < roads().size(); ++r) {
        const Road& road = roads()[r];
        // One whole run: how long the work takes.
        double duration = 0;
        {
            const std::string base = makeBase(top, n++);
            road.prepare(base);
            QElapsedTimer timer;
            timer.start();
            int status = 0;
            ::waitpid(startChild(argv[0], r, base), &status, 0);
            // The time includes the child's spawn and start-up, as the killed runs' delays do.
            duration = timer.nsecsElapsed() / 1e9;
            removeBase(base);
        }
        Counts c;
        // With a whole run of 2 s, a kill lands between 0.04 s and 1.96 s after the spawn.
        std::uniform_real_distribution<double> when(0.02, 0.98);
        for (int run = 0; run < runs; ++run) {
            const std::string base = makeBase(top, n++);
            road.prepare(base);
            const pid_t child = startChild(argv[0], r, base);
            std::this_thread::sleep_for(std::chrono::duration<double>(when(random) * duration));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            ++c.runs;
            // A child that ended before the kill arrived is counted in runs but not in killed.
            if (WIFSIGNALED(status)) ++c.killed;
            // Run here in the parent, in the run's home, in place of the next start of the app.
            RecoveryRecord::resolveLeftovers();  // the next start
            road.check(base, c);
            // Counted after check, which for the quarantine roads also opens and loads the store.
            c.recordsLeft += recordsLeft();
            removeBase(base);
        }
        std::printf("%-56s %5d %6d %7d %9d %9d %5d %7d %9d %7d %5d %10d   (a whole run: %.2f s)\n", road.name, c.runs, c.killed,
                    c.privateNames, c.infoWithoutItem, c.itemWithoutInfo, c.lost, c.doubled, c.backInTrash, c.recordsLeft,
                    c.temporaries, c.unrecorded, duration);
        std::fflush(stdout);
    }
    std::error_code ignored;
    // Removes the run folders under /tmp. Any /dev/shm folders are removed run by run in
    // removeBase.
    fs::remove_all(top, ignored);
    return 0;
}
