#include "platform/LocalSnapshotTool.h"
#include "snapshots/SnapshotService.h"
#include "support/FakeAdminRunner.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using Command = LocalSnapshotTool::Command;

const std::string kBtrfsRoot =
    "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
    "29 1 0:26 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,ssd,subvolid=256,subvol=/@\n"
    "31 29 0:26 /@home /home rw,relatime shared:2 - btrfs /dev/nvme0n1p2 rw,subvolid=257,subvol=/@home\n";
const std::string kExt4Root = "29 1 259:2 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
// A btrfs root with an overlay mounted over it later (a container): "/" is the overlay.
const std::string kOverlaidRoot = kBtrfsRoot + "40 29 0:40 / / rw shared:9 - overlay overlay rw,lowerdir=/a\n";
// A mount of the root's file system that does not say which subvolume it shows.
const std::string kUnnamedSubvolume = kBtrfsRoot + "41 29 0:26 /x /srv rw shared:3 - btrfs /dev/nvme0n1p2 rw,subvol=/x\n";
// Booted into a snapshot, with another snapshot mounted for a restore and a second btrfs disk
// whose subvolume IDs overlap those of the root's file system.
const std::string kSnapshotsInUse =
    "29 1 0:26 /timeshift-btrfs/snapshots/2024-02-01_08-00-00/@ / ro,relatime shared:1 - btrfs /dev/nvme0n1p2 "
    "ro,ssd,subvolid=260,subvol=/timeshift-btrfs/snapshots/2024-02-01_08-00-00/@\n"
    "31 29 0:26 /@home /home rw,relatime shared:2 - btrfs /dev/nvme0n1p2 rw,subvolid=257,subvol=/@home\n"
    "35 29 0:26 /@/.snapshots/1/snapshot/etc /mnt/restore\\040etc ro shared:5 - btrfs /dev/nvme0n1p2 "
    "ro,subvolid=258,subvol=/@/.snapshots/1/snapshot\n"
    "36 29 0:50 /@backup /media/usb rw shared:6 - btrfs /dev/sdb1 rw,subvolid=259,subvol=/@backup\n";

struct Subvolume {
    int id;
    std::string otime;
    std::string path;
    bool snapshot;
    bool readOnly;
};

// btrfs over a small table of subvolumes, honouring the listing's filters as the real one does.
class FakeBtrfs {
public:
    std::vector<Subvolume> table = {
        {256, "2023-12-01 08:00:00", "@", false, false},
        {257, "2023-12-01 08:00:00", "@home", false, false},
        {258, "2024-01-05 10:20:30", "@/.snapshots/1/snapshot", true, true},
        {259, "2024-01-05 10:20:30", "@/.snapshots/2/snapshot", true, true},
        {260, "2024-02-01 08:00:00", "timeshift-btrfs/snapshots/2024-02-01_08-00-00/@", true, true},
        {261, "2024-03-01 09:00:00", "@/var/lib/docker/btrfs/subvolumes/4f2a", true, true},
        {262, "2024-03-02 09:00:00", "var/lib/machines/debian", true, true},
        {263, "2024-03-03 09:00:00", "@home-working-copy", true, false},
    };
    int listStatus = 0;
    std::string refusal;

    ShellRunner::Exit operator()(const std::string& program, const std::vector<std::string>& args)
    {
        std::lock_guard lock(mutex);
        calls.push_back(program + " " + join(args));
        if (args.size() >= 2 && args[1] == "list") {
            if (listStatus) return {listStatus, refusal, {}};
            const bool snapshotsOnly = has(args, "-s"), readOnlyOnly = has(args, "-r");
            std::string out;
            for (const Subvolume& s : table) {
                if ((snapshotsOnly && !s.snapshot) || (readOnlyOnly && !s.readOnly)) continue;
                out += "ID " + std::to_string(s.id) + " gen 40 cgen 39 top level 5 otime " + s.otime + " path " + s.path + "\n";
            }
            return {0, out, {}};
        }
        return {0, "Delete subvolume 'x'\n", {}};
    }

    std::vector<std::string> deletions() const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.find(" delete ") != std::string::npos) out.push_back(c);
        return out;
    }

    std::vector<std::string> calls;

private:
    static bool has(const std::vector<std::string>& args, const std::string& flag)
    {
        return std::find(args.begin(), args.end(), flag) != args.end();
    }
    static std::string join(const std::vector<std::string>& args)
    {
        std::string out;
        for (const std::string& a : args) out += (out.empty() ? "" : " ") + a;
        return out;
    }
    std::mutex mutex;
};

// Snapshot 260, 258 or 259 mounted somewhere in a table like kBtrfsRoot.
std::string withSnapshotMounted(int id)
{
    const std::string n = std::to_string(id);
    return kBtrfsRoot + "60 29 0:26 /snap-" + n + " /mnt ro shared:9 - btrfs /dev/nvme0n1p2 ro,subvolid=" + n +
           ",subvol=/snap-" + n + "\n";
}

// A folder laid out like /proc: a folder per process with its mount table and the link naming its
// mount namespace, and "self" leading to one of them.
class ProcTree {
public:
    explicit ProcTree(const std::string& name = "proc") : root(TestEnvironment::scratch(name)) {}
    const std::string root;

    // `space` empty: the namespace link cannot be read (another user's process). `table` unset: no
    // mount table (the process has ended).
    void process(int pid, const std::string& space, const std::optional<std::string>& table) const
    {
        const std::string folder = root + "/" + std::to_string(pid);
        ::mkdir(folder.c_str(), 0755);
        if (!space.empty()) {
            ::mkdir((folder + "/ns").c_str(), 0755);
            EXPECT_EQ(::symlink(space.c_str(), (folder + "/ns/mnt").c_str()), 0);
        }
        if (table) TestEnvironment::writeFile(folder + "/mountinfo", *table);
    }
    void self(int pid) const { EXPECT_EQ(::symlink(std::to_string(pid).c_str(), (root + "/self").c_str()), 0); }
};

class LocalSnapshots : public ::testing::Test {
protected:
    LocalSnapshotTool tool(const std::string& mountinfo = kBtrfsRoot, const std::string& procRoot = {})
    {
        LocalSnapshotTool::Sources sources;
        sources.mountinfo = [mountinfo] { return std::optional<std::string>(mountinfo); };
        sources.procRoot = procRoot;
        sources.btrfs = "/usr/bin/btrfs";
        sources.run = [this](const std::string& program, const std::vector<std::string>& args) { return btrfs(program, args); };
        return LocalSnapshotTool(sources);
    }
    FakeBtrfs btrfs;
};
}  // namespace

TEST_F(LocalSnapshots, ListsReadOnlySnapshotsOfABtrfsRoot)
{
    const ShellRunner::Exit exit = tool().answer({"listlocalsnapshots", "/"});
    EXPECT_EQ(exit.status, 0);
    // Two in one second both show; the container layers and the writable snapshot do not.
    EXPECT_EQ(exit.out,
              "Snapshots for disk /:\n"
              "com.apple.TimeMachine.2024-01-05-102030.local\n"
              "com.apple.TimeMachine.2024-01-05-102030.local\n"
              "com.apple.TimeMachine.2024-02-01-080000.local\n");
    EXPECT_EQ(btrfs.calls, std::vector<std::string>{"/usr/bin/btrfs subvolume list -s -r /"});

    for (const std::string& mounts : {kExt4Root, kOverlaidRoot, kUnnamedSubvolume, std::string()}) {
        btrfs.calls.clear();
        const ShellRunner::Exit other = tool(mounts).answer({"listlocalsnapshots", "/"});
        EXPECT_EQ(other.status, 0);
        EXPECT_EQ(other.out, "Snapshots for disk /:\n");
        EXPECT_TRUE(btrfs.calls.empty());
    }
}

TEST_F(LocalSnapshots, ARefusedSearchIsAFailedListing)
{
    btrfs.listStatus = 1;
    btrfs.refusal = "ERROR: can't perform the search: Operation not permitted\n";
    const ShellRunner::Exit exit = tool().answer({"listlocalsnapshots", "/"});
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.out, btrfs.refusal);
    // The deletion's own lookup fails the same way, and nothing is deleted.
    EXPECT_EQ(tool().answer({"deletelocalsnapshots", "2024-02-01-080000"}).out, btrfs.refusal);
    EXPECT_FALSE(tool().deletionCommand("2024-02-01-080000"));
    EXPECT_TRUE(btrfs.deletions().empty());
}

// What the snapshots screen shows for an ordinary user on btrfs: the error names btrfs, which ran,
// not the tool it stands in for.
TEST_F(LocalSnapshots, TheServiceNamesBtrfsInAFailure)
{
    btrfs.listStatus = 1;
    btrfs.refusal = "ERROR: can't perform the search: Operation not permitted\n";
    const SnapshotService service(SnapshotService::standInTools([this] { return tool(); }));
    try {
        service.listSnapshots();
        ADD_FAILURE() << "the listing did not fail";
    } catch (const SnapshotService::SnapshotError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Command '/usr/bin/btrfs' failed: ") + QString::fromStdString(btrfs.refusal));
    }
    LocalSnapshotTool::Sources none = LocalSnapshotTool::defaultSources();
    none.btrfs.clear();
    EXPECT_EQ(LocalSnapshotTool(none).program(), LocalSnapshotTool::kBtrfs);
}

TEST_F(LocalSnapshots, DeletesOnlyTheOneSnapshotAListingNames)
{
    const ShellRunner::Exit exit = tool().answer({"deletelocalsnapshots", "2024-02-01-080000"});
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.out, "Deleted local snapshot '2024-02-01-080000'\n");
    EXPECT_EQ(btrfs.deletions(), std::vector<std::string>{"/usr/bin/btrfs subvolume delete --subvolid 260 /"});
    EXPECT_EQ(tool().deletionCommand("2024-02-01-080000"),
              (Command{"/usr/bin/btrfs", {"subvolume", "delete", "--subvolid", "260", "/"}}));

    const std::string refused[] = {
        "2024-01-05-102030",                      // two snapshots in that second
        "2024-03-01-090000",                      // a container layer below var/lib
        "2024-03-02-090000",                      // var/lib at the top
        "2024-03-03-090000",                      // writable
        "2024-04-01-090000",                      // not listed at all
        "'2024-02-01-080000'",                    // quoted
        "2024-02-01-080000' --subvolid '256",     // pasted
        "2024-02-01-08000",                       // short
        "",
    };
    for (const std::string& stamp : refused) {
        btrfs.calls.clear();
        const ShellRunner::Exit no = tool().answer({"deletelocalsnapshots", stamp});
        EXPECT_EQ(no.status, 1) << stamp;
        EXPECT_EQ(no.out, "No local snapshot dated '" + stamp + "'\n");
        EXPECT_FALSE(tool().deletionCommand(stamp)) << stamp;
        EXPECT_TRUE(btrfs.deletions().empty()) << stamp;
    }
    EXPECT_EQ(tool(kExt4Root).answer({"deletelocalsnapshots", "2024-02-01-080000"}).status, 1);
    EXPECT_EQ(tool().answer({"thinlocalsnapshots", "/", "1", "4"}).status, 1);
}

TEST_F(LocalSnapshots, ASnapshotInUseIsNeverListedNorDeleted)
{
    // 260 is "/" and 258 is mounted (a folder of it); 259 of the other disk is not this 259.
    const ShellRunner::Exit exit = tool(kSnapshotsInUse).answer({"listlocalsnapshots", "/"});
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.out, "Snapshots for disk /:\ncom.apple.TimeMachine.2024-01-05-102030.local\n");

    const ShellRunner::Exit refused = tool(kSnapshotsInUse).answer({"deletelocalsnapshots", "2024-02-01-080000"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "No local snapshot dated '2024-02-01-080000'\n");
    EXPECT_FALSE(tool(kSnapshotsInUse).deletionCommand("2024-02-01-080000"));
    EXPECT_TRUE(btrfs.deletions().empty());

    // Its twin of that second is the one listed, so the one deleted.
    EXPECT_EQ(tool(kSnapshotsInUse).answer({"deletelocalsnapshots", "2024-01-05-102030"}).status, 0);
    EXPECT_EQ(btrfs.deletions(), std::vector<std::string>{"/usr/bin/btrfs subvolume delete --subvolid 259 /"});
}

TEST_F(LocalSnapshots, ADeletionLooksAtTheMountTableAgainAfterTheListing)
{
    const std::string mountedLater =
        kBtrfsRoot + "50 29 0:26 /timeshift-btrfs/snapshots/2024-02-01_08-00-00/@ /mnt ro shared:7 - btrfs "
                     "/dev/nvme0n1p2 ro,subvolid=260,subvol=/timeshift-btrfs/snapshots/2024-02-01_08-00-00/@\n";
    for (const std::optional<std::string>& second : {std::optional<std::string>(mountedLater), std::optional<std::string>()}) {
        auto reads = std::make_shared<int>(0);
        LocalSnapshotTool::Sources sources;
        sources.mountinfo = [reads, second]() -> std::optional<std::string> {
            return (*reads)++ == 0 ? std::optional<std::string>(kBtrfsRoot) : second;
        };
        sources.btrfs = "/usr/bin/btrfs";
        sources.run = [this](const std::string& program, const std::vector<std::string>& args) { return btrfs(program, args); };
        const LocalSnapshotTool tool(sources);
        EXPECT_EQ(tool.answer({"deletelocalsnapshots", "2024-02-01-080000"}).out,
                  "No local snapshot dated '2024-02-01-080000'\n");
        EXPECT_EQ(*reads, 2);
        *reads = 0;
        EXPECT_FALSE(tool.deletionCommand("2024-02-01-080000"));
    }
    EXPECT_TRUE(btrfs.deletions().empty());
}

TEST_F(LocalSnapshots, ASnapshotMountedInAnotherNamespaceIsInUse)
{
    // The tool's own namespace sees nothing of the mount made after `unshare -m` in another.
    ProcTree proc;
    const std::string own = "mnt:[4026531841]";
    proc.process(1, own, kBtrfsRoot);
    proc.process(700, own, kBtrfsRoot);
    proc.self(700);
    proc.process(900, "mnt:[4026532500]", withSnapshotMounted(260));
    ::mkdir((proc.root + "/sys").c_str(), 0755);

    const ShellRunner::Exit exit = tool(kBtrfsRoot, proc.root).answer({"listlocalsnapshots", "/"});
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.out,
              "Snapshots for disk /:\n"
              "com.apple.TimeMachine.2024-01-05-102030.local\n"
              "com.apple.TimeMachine.2024-01-05-102030.local\n");
    const ShellRunner::Exit refused = tool(kBtrfsRoot, proc.root).answer({"deletelocalsnapshots", "2024-02-01-080000"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "No local snapshot dated '2024-02-01-080000'\n");
    EXPECT_FALSE(tool(kBtrfsRoot, proc.root).deletionCommand("2024-02-01-080000"));
    // Through the service too: the plain deletion and the administrator's are both refused.
    FakeAdminRunner& admin = FakeAdminRunner::install();
    const SnapshotService service(SnapshotService::standInTools([&] { return tool(kBtrfsRoot, proc.root); }));
    EXPECT_THROW(service.deleteSnapshot("2024-02-01-080000", *AdminRunner::held()), SnapshotService::SnapshotError);
    EXPECT_TRUE(admin.calls().empty());
    EXPECT_TRUE(btrfs.deletions().empty());

    // Mounted there only after the listing: the deletion's second look sees it.
    ProcTree later("proc-later");
    later.process(700, own, kBtrfsRoot);
    later.self(700);
    const std::string table = later.root + "/900/mountinfo";
    later.process(900, "mnt:[4026532500]", kBtrfsRoot);
    LocalSnapshotTool::Sources sources;
    sources.mountinfo = [table, reads = std::make_shared<int>(0)] {
        // After the listing's look, the other namespace mounts the snapshot.
        if ((*reads)++ == 1) TestEnvironment::writeFile(table, withSnapshotMounted(260));
        return std::optional<std::string>(kBtrfsRoot);
    };
    sources.procRoot = later.root;
    sources.btrfs = "/usr/bin/btrfs";
    sources.run = [this](const std::string& program, const std::vector<std::string>& args) { return btrfs(program, args); };
    EXPECT_EQ(LocalSnapshotTool(sources).answer({"deletelocalsnapshots", "2024-02-01-080000"}).status, 1);
    EXPECT_TRUE(btrfs.deletions().empty());
}

TEST_F(LocalSnapshots, EveryReadableMountTableCountsOncePerNamespace)
{
    ProcTree proc;
    const std::string own = "mnt:[4026531841]";
    proc.process(700, own, kBtrfsRoot);
    proc.self(700);
    // Another user's processes, whose namespace cannot be told: each table counts, the same text once.
    proc.process(901, "", withSnapshotMounted(258));
    proc.process(902, "", withSnapshotMounted(258));
    // A process of the tool's own namespace is not read again (its table is the tool's own; this
    // one differs only to show it), and one namespace's table is read once.
    proc.process(903, own, withSnapshotMounted(259));
    proc.process(904, "mnt:[4026532600]", kBtrfsRoot);
    proc.process(905, "mnt:[4026532600]", kBtrfsRoot);
    // A process that ended leaves its namespace to the next one in it.
    proc.process(906, "mnt:[4026532700]", std::nullopt);
    proc.process(907, "mnt:[4026532700]", withSnapshotMounted(260));
    // A table that is no regular file is passed over without waiting.
    proc.process(908, "", std::nullopt);
    ASSERT_EQ(::mkfifo((proc.root + "/908/mountinfo").c_str(), 0600), 0);

    std::vector<std::string> tables = LocalSnapshotTool::otherMountTables(proc.root);
    std::sort(tables.begin(), tables.end());  // in the folder's order
    EXPECT_EQ(tables, (std::vector<std::string>{kBtrfsRoot, withSnapshotMounted(258), withSnapshotMounted(260)}));
    EXPECT_EQ(LocalSnapshotTool::mountedSubvolumes(kBtrfsRoot, tables),
              (std::vector<std::string>{"256", "257", "258", "260"}));

    // 258 and 260 are in use: of the pair of that second, 259 is the one listed and deleted.
    EXPECT_EQ(tool(kBtrfsRoot, proc.root).answer({"listlocalsnapshots", "/"}).out,
              "Snapshots for disk /:\ncom.apple.TimeMachine.2024-01-05-102030.local\n");
    EXPECT_EQ(tool(kBtrfsRoot, proc.root).answer({"deletelocalsnapshots", "2024-01-05-102030"}).status, 0);
    EXPECT_EQ(btrfs.deletions(), std::vector<std::string>{"/usr/bin/btrfs subvolume delete --subvolid 259 /"});

    // A mount of the root's file system that does not name its subvolume, in any table: nothing
    // can be told to be unused.
    proc.process(909, "mnt:[4026532800]", kUnnamedSubvolume);
    EXPECT_EQ(tool(kBtrfsRoot, proc.root).answer({"listlocalsnapshots", "/"}).out, "Snapshots for disk /:\n");
    EXPECT_TRUE(LocalSnapshotTool::otherMountTables(proc.root + "/missing").empty());
}

// The real process table: a mount made in a namespace of another process is seen there.
TEST(LocalSnapshotMountTable, ReadsTheTablesOfOtherNamespaces)
{
    const std::string folder = TestEnvironment::scratch("elsewhere-mounted");
    const int status = TestEnvironment::runWithPrivateMounts([&] {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) return false;
        const pid_t other = ::fork();
        if (other == 0) {
            // A namespace of its own with a mount nobody else sees, held until the test is done.
            char byte = 0;
            ::close(ready[0]);
            ::close(hold[1]);
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", folder.c_str(), "tmpfs", 0, nullptr) != 0)
                ::_exit(1);
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(hold[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char byte = 0;
        const bool mounted = ::read(ready[0], &byte, 1) == 1;
        const std::string point = " " + folder + " ";
        bool seen = false;
        for (const std::string& table : LocalSnapshotTool::otherMountTables("/proc"))
            seen = seen || table.find(point) != std::string::npos;
        const std::optional<std::string> own = LocalSnapshotTool::defaultSources().mountinfo();
        ::close(hold[1]);
        int childStatus = 0;
        ::waitpid(other, &childStatus, 0);
        return mounted && seen && own && own->find(point) == std::string::npos;
    });
    if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(status, 0);
}

TEST(LocalSnapshotMountTable, ReadsOnlyARegularFileOfBoundedSize)
{
    const std::optional<std::string> real = LocalSnapshotTool::defaultSources().mountinfo();
    ASSERT_TRUE(real.has_value());
    EXPECT_NE(real->find(" / "), std::string::npos);

    const std::string folder = TestEnvironment::scratch("mounts");
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(LocalSnapshotTool::readMountInfo(fifo));  // returns at once: nobody writes to it

    const std::string large = TestEnvironment::writeFile(folder + "/large", kBtrfsRoot);
    EXPECT_EQ(LocalSnapshotTool::readMountInfo(large), kBtrfsRoot);
    ASSERT_EQ(::truncate(large.c_str(), LocalSnapshotTool::kMountInfoLimit + 1), 0);
    EXPECT_FALSE(LocalSnapshotTool::readMountInfo(large));
    EXPECT_FALSE(LocalSnapshotTool::readMountInfo(folder));
}

TEST_F(LocalSnapshots, ListingLinesThatDoNotReadAreSkipped)
{
    const std::vector<LocalSnapshotTool::Snapshot> parsed = LocalSnapshotTool::parseListing(
        "ID 300 gen 1 cgen 1 top level 5 otime 2024-05-06 07:08:09 path with spaces/in it\n"
        "ID 301 gen 1 cgen 1 top level 5 otime 2024-05-06 07:08:09 PM path localised\n"
        "ID 302 gen 1 cgen 1 top level 5 otime - path unknown-time\n"
        "ID x gen 1 cgen 1 top level 5 otime 2024-05-06 07:08:09 path bad-id\n"
        "ERROR: something\n"
        "ID 303 gen 1 cgen 1 top level 5 otime 2024-05-06 07:08:10 path a/var/lib/b\n"
        "ID 304 gen 1 cgen 1 top level 5 otime 2024-05-06 07:08:11 path avar/lib/ok");
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].id, "300");
    EXPECT_EQ(parsed[0].stamp, "2024-05-06-070809");
    EXPECT_EQ(parsed[1].id, "304");
}

TEST(LocalSnapshotRunner, RunsBtrfsInTheCLocaleWithOnePipe)
{
    // The default runner, given another program: the locale is replaced and both streams merge.
    const char* saved = ::getenv("LC_ALL");
    const std::string before = saved ? saved : "";
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    const ShellRunner::Exit exit =
        LocalSnapshotTool::defaultSources().run("/bin/sh", {"-c", "echo \"$LC_ALL\"; echo err >&2; exit 4"});
    if (saved) ::setenv("LC_ALL", before.c_str(), 1);
    else ::unsetenv("LC_ALL");
    EXPECT_EQ(exit.status, 4);
    EXPECT_EQ(exit.out, "C\nerr\n");
}
