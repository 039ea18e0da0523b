// A small home on a file system of its own, full to its last byte, in each state a user meets a
// full disk in: made by root, then owned and filled by "nobody" (ext4 keeps blocks that only root
// may take), who runs a removal road on it. And what must hold after any removal there: each chosen
// item gone or, where it stayed, byte for byte as it was; nothing else changed; and after the next
// start no private name in the home and no record left.
#pragma once

#include "foundation/Paths.h"
#include "support/FileTestSupport.h"
#include "support/JunkHome.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace FullHome {

// Where the record of a removal can go on the full disk.
enum class Reserve {
    kept,       // a start while there was room kept the room for a full disk
    none,       // full before the first start: no records' folder yet
    givenBack,  // the records' folder is there, its room given back (as by a Move to Quarantine on the full disk)
};

struct State {
    FileTest::Disk disk = FileTest::Disk::tmpfs;
    Reserve reserve = Reserve::none;
    bool runtime = true;  // a runtime folder ($XDG_RUNTIME_DIR) of the owner's, or none
};
// Short and fit for a folder's name: "ext4 given-back no-runtime".
std::string nameOf(const State& state);
// Both disks, the three reserves, each with and without a runtime folder.
std::vector<State> everyState();
// The states a row of one kind is tried in: full before the first start (no reserve, no records'
// folder), on both disks, with and without a runtime folder.
std::vector<State> withoutReserve();

// A row: its name (also its process's role and its disk's folder) and its state.
struct Case {
    std::string name;
    State state;
};
// A row for each state, named by it after `kind` (when given).
std::vector<Case> rowsOf(const std::vector<State>& states, const std::string& kind = {});

// Each entry below a folder by its path: its type with its bytes (a digest of the data, holes
// skipped) or its link's target. Mounts below it are read as well: a bind-mounted file counts.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshotOf(const std::string& root);

// A process that maps a file whole now and, once let go, reads every byte of it.
class MappedReader {
public:
    // Maps `path`, which holds `bytes`; false when it could not.
    bool start(const std::string& path, const std::string& bytes);
    // Lets it read to the end; true when it read `bytes` and exited without a signal.
    bool readsToTheEnd();
    ~MappedReader();

private:
    pid_t pid_ = -1;
    int go_ = -1;
};

// Another program appending to a file on the full disk as long as it lives, from `threads` threads:
// it takes any room that is freed.
class Appender {
public:
    explicit Appender(std::string path, int threads = 1);
    ~Appender();

private:
    std::string path_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// One row's home, in the fresh process that runs the row.
class Row {
public:
    Row(const State& state, std::string name) : state_(state), name_(std::move(name)) {}

    // Mounts a disk of `size` with the home on it (HOME and the XDG folders point there), owned by
    // "nobody", and a runtime folder when the state has one. Where mounting is refused, the row's
    // process ends as one that may not mount (TestEnvironment::kMountsNotAllowed).
    void mount(const std::string& size = "12m");
    const std::string& home() const { return home_; }
    std::string path(std::string_view relative) const { return Paths::join(home_, relative); }
    JunkHome junk() const { return JunkHome(home_); }
    const State& state() const { return state_; }

    // Whatever root made in the home goes to "nobody", this process becomes "nobody", the records
    // are brought into the state, the home is taken down as it is, and the disk is filled to its
    // last byte. `changing` are paths another writer changes meanwhile. False when it could not.
    bool fill(std::set<std::string> changing = {});

    // After the road: every entry below a chosen item is gone or as it was (a chosen folder that
    // stayed holds only files as they were), nothing else changed, nothing new is in the home but
    // the app's own folders, and the road left no record. Returns the chosen items still there.
    std::set<std::string> expectOnlyChosenGone(const std::set<std::string>& chosen) const;
    // The next start on the disk as it is: the same holds, no private name is left anywhere in the
    // home and no record is left in the records' folder nor in the runtime folder.
    void expectNextStartLeavesNothing(const std::set<std::string>& chosen) const;

private:
    bool ignored(const std::string& path) const;
    // No record in the records' folder nor in the runtime folder.
    void expectNoRecordLeft() const;

    State state_;
    std::string name_;
    std::string home_;
    std::set<std::string> changing_;
    Snapshot before_;
};

// Runs `body(c, row)` for each case `c` (with `name` and `state` members) as its own row, in a
// fresh process with a private mount table (FileTest::runFreshWithPrivateMounts); the body mounts
// the row's home. False when mounting is not allowed here (the test then skips).
template <class Cases, class Body>
bool eachRow(const Cases& cases, Body body)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = FileTest::runFreshWithPrivateMounts(c.name, [&] {
            Row row(c.state, c.name);
            return body(c, row);
        });
        if (status == TestEnvironment::kMountsNotAllowed) return false;
        EXPECT_EQ(status, 0);
    }
    return true;
}

}  // namespace FullHome
