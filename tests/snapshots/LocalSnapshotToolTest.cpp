#include "platform/LocalSnapshotTool.h"
#include "snapshots/SnapshotService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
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

class LocalSnapshots : public ::testing::Test {
protected:
    LocalSnapshotTool tool(const std::string& mountinfo = kBtrfsRoot)
    {
        LocalSnapshotTool::Sources sources;
        sources.mountinfo = [mountinfo] { return std::optional<std::string>(mountinfo); };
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
