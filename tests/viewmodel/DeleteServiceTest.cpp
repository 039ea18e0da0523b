// Deletion staging: verdicts and marks, the pending list, and deletion through a fake file system
// and the real one (Trash, permanent removal that never follows a link out of the item).
#include "support/ScanFixtures.h"

#include "foundation/NotificationCenter.h"
#include "scan/DefaultFileSystem.h"
#include "scan/DeleteService.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using Level = SafetyChecker::SafetyLevel;

namespace {
// Log category of DeleteService's staging and deletion messages; the tests filter LogCapture by
// it.
const QString kDelete = QStringLiteral("com.tarnby.app.delete");

// Answers from sets of paths instead of touching anything; records what it was asked.
class FakeFileSystem final : public FileSystemProviding {
public:
    // Paths for which trashItem or removeItem answers with an error text; any other path succeeds.
    std::set<std::string> trashRefuses, removeRefuses;
    std::vector<std::string> asked;  // "trash <path>" / "remove <path>"

    std::optional<QString> trashItem(const std::string& path) override
    {
        // Each call is recorded before it is answered, so the exact order of trash and remove
        // attempts can be checked.
        asked.push_back("trash " + path);
        if (trashRefuses.contains(path)) return QStringLiteral("no Trash here");
        return std::nullopt;
    }
    std::optional<QString> removeItem(const std::string& path) override
    {
        asked.push_back("remove " + path);
        if (removeRefuses.contains(path)) return QStringLiteral("busy");
        return std::nullopt;
    }
};

DeleteService::Outcome runDeletion(DeleteService& service)
{
    std::optional<DeleteService::Outcome> outcome;
    // Starts the deletion and waits for its completion callback. On a timeout the expectation
    // fails, and deleted = -1 marks the missing outcome.
    service.executeDeletion([&](DeleteService::Outcome o) { outcome = std::move(o); });
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return outcome.has_value(); }));
    return outcome.value_or(DeleteService::Outcome{-1, {}});
}

struct DiskSpacePosts {
    QObject context;
    int count = 0;
    DiskSpacePosts()
    {
        // Counts diskSpaceChanged posts; `context` ties the observation to this object.
        NotificationCenter::shared().observe(Notifications::diskSpaceChanged, &context, [this] { ++count; });
    }
};

bool present(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a link counts as present by itself, even one whose target is
    // gone.
    return ::lstat(path.c_str(), &st) == 0;
}
}  // namespace

TEST(DeleteService, StagingJudgesMarksAndKeepsOneEntryPerNode)
{
    LogCapture logs;
    FakeFileSystem files;
    DeleteService service(files);
    FileNode root = FileNode::create("t", "/tmp/t", true, 0);

    const FileNode system = FileNode::create("Library", "/System/Library", true, 0);
    // A /System path is refused: it gets a blocked verdict, nothing becomes pending, no mark is
    // set and one warning is logged.
    const Level blocked = service.stageForDeletion(system);
    EXPECT_EQ(blocked, Level::blocked("Files in /System/ are protected by System Integrity Protection (SIP). They cannot be deleted."));
    EXPECT_TRUE(service.pendingItems().empty());
    EXPECT_FALSE(system.markedForDeletion());
    EXPECT_EQ(logs.messages(kDelete), QStringList{"Blocked deletion of protected path: /System/Library"});
    EXPECT_EQ(logs.lines().back().level, QtWarningMsg);

    FileNode big = root.addChild("big.iso", false, 3 * 1024 * 1024);
    // Staging the same node twice, or through a second handle on the same tree and index, still
    // leaves one pending entry.
    EXPECT_EQ(service.stageForDeletion(big), Level::safe());
    EXPECT_EQ(service.stageForDeletion(big), Level::safe());
    EXPECT_EQ(service.stageForDeletion(FileNode(big.sharedTree(), big.index())), Level::safe());  // another handle
    ASSERT_EQ(service.pendingItems().size(), 1u);
    EXPECT_TRUE(big.markedForDeletion());
    // Two messages: the blocked warning and a single "Staged" line, so staging `big` again logs
    // nothing more.
    EXPECT_EQ(logs.messages(kDelete).size(), 2);
    // 3 * 1024 * 1024 bytes is shown as "3.00 MB".
    EXPECT_EQ(logs.messages(kDelete).back(), QStringLiteral("Staged for deletion: big.iso (3.00 MB)"));
    EXPECT_EQ(logs.lines().back().level, QtInfoMsg);

    // A warning is staged like a safe item; the caller gets the text.
    const FileNode mail = FileNode::create("x", TestEnvironment::home() + "/Library/Mail/x", false, 5);
    const Level warning = service.stageForDeletion(mail);
    EXPECT_EQ(warning.kind, Level::Kind::warning);
    EXPECT_FALSE(warning.message.isEmpty());
    EXPECT_TRUE(mail.markedForDeletion());
    EXPECT_EQ(service.pendingItems(), (std::vector<FileNode>{big, mail}));

    // The size is summed on every read.
    EXPECT_EQ(service.pendingSize(), 3u * 1024 * 1024 + 5);
    big.setSize(1);
    // With big at 1 byte the sum becomes 1 + 5 = 6.
    EXPECT_EQ(service.pendingSize(), 6u);

    // Unstaging clears the node's mark as well as its entry; clearPending does the same for every
    // entry.
    service.unstage(big);
    EXPECT_FALSE(big.markedForDeletion());
    EXPECT_EQ(service.pendingItems(), std::vector<FileNode>{mail});
    service.clearPending();
    EXPECT_FALSE(mail.markedForDeletion());
    EXPECT_TRUE(service.pendingItems().empty());
    EXPECT_EQ(service.pendingSize(), 0u);
}

TEST(DeleteService, DeletionTrashesFallsBackToRemovalAndKeepsFailures)
{
    LogCapture logs;
    DiskSpacePosts posts;
    FakeFileSystem files;
    DeleteService service(files);
    FileNode root = FileNode::create("t", "/tmp/t", true, 0);
    const FileNode a = root.addChild("a", false, 1);
    const FileNode b = root.addChild("b", false, 1);
    const FileNode c = root.addChild("c", true, 0);
    for (const FileNode& n : {a, b, c}) service.stageForDeletion(n);
    // a is trashed, b is refused by the Trash and then removed, and c is refused by both.
    files.trashRefuses = {"/tmp/t/b", "/tmp/t/c"};
    files.removeRefuses = {"/tmp/t/c"};

    const DeleteService::Outcome outcome = runDeletion(service);
    // deleted = 2 counts a through the Trash and b through removal.
    EXPECT_EQ(outcome.deleted, 2);
    EXPECT_EQ(outcome.failed, std::vector<std::string>{"/tmp/t/c"});
    EXPECT_EQ(files.asked, (std::vector<std::string>{"trash /tmp/t/a", "trash /tmp/t/b", "remove /tmp/t/b",
                                                     "trash /tmp/t/c", "remove /tmp/t/c"}));
    // Deleted nodes leave the list and keep their mark; the failed one stays, marked.
    EXPECT_EQ(service.pendingItems(), std::vector<FileNode>{c});
    EXPECT_TRUE(a.markedForDeletion() && b.markedForDeletion() && c.markedForDeletion());
    EXPECT_EQ(root.children().size(), 3u);  // nothing is taken out of the tree
    // One diskSpaceChanged post for the whole run, not one per deleted item.
    EXPECT_EQ(posts.count, 1);
    // The permanent removal is never silent.
    const auto line = std::find_if(logs.lines().begin(), logs.lines().end(), [](const LogCapture::Line& l) {
        return l.message == QStringLiteral("Trash failed, removed permanently: /tmp/t/b");
    });
    ASSERT_NE(line, logs.lines().end());
    EXPECT_EQ(line->level, QtWarningMsg);
    // c's failed removal does not produce the "removed permanently" line.
    EXPECT_FALSE(logs.contains(kDelete, QStringLiteral("removed permanently: /tmp/t/c")));

    // Everything fails: nothing posted, all stay pending.
    const DeleteService::Outcome again = runDeletion(service);
    EXPECT_EQ(again.deleted, 0);
    EXPECT_EQ(service.pendingItems(), std::vector<FileNode>{c});
    service.clearPending();
    // With nothing pending, the run reports 0 deleted and no failures, and posts nothing, so the
    // count stays at 1.
    const DeleteService::Outcome none = runDeletion(service);
    EXPECT_EQ(none.deleted, 0);
    EXPECT_TRUE(none.failed.empty());
    EXPECT_EQ(posts.count, 1);
}

TEST(DeleteService, PermanentDeleteRefusesBlockedPaths)
{
    FakeFileSystem files;
    DeleteService service(files);
    // A blocked path returns the same protection text as staging and never reaches the file
    // system.
    EXPECT_EQ(service.permanentDelete("/System/Library"),
              QStringLiteral("Files in /System/ are protected by System Integrity Protection (SIP). They cannot be deleted."));
    EXPECT_TRUE(files.asked.empty());
    EXPECT_EQ(service.permanentDelete("/tmp/t/x"), std::nullopt);
    EXPECT_EQ(files.asked, std::vector<std::string>{"remove /tmp/t/x"});
}

TEST(DefaultFileSystem, RemovalNeverFollowsALinkOutOfTheItem)
{
    // `outside` holds files that must survive; the item gets links to `outside` and to
    // outside/sub.
    const std::string outside = makeTree(TestEnvironment::scratch("outside"), {{"keep", 4}, {"sub/keep", 4}});
    const std::string item = makeTree(TestEnvironment::scratch("item"), {{"own", 4}});
    ASSERT_EQ(::symlink(outside.c_str(), (item + "/to-outside").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/sub").c_str(), (item + "/to-sub").c_str()), 0);
    // A link standing on its own, outside any item, to check that removing it takes the link only.
    const std::string link = TestEnvironment::scratch("links") + "/folder-link";
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);

    DefaultFileSystem& files = DefaultFileSystem::shared();
    EXPECT_EQ(files.removeItem(item), std::nullopt);
    EXPECT_FALSE(present(item));
    EXPECT_EQ(files.removeItem(link), std::nullopt);  // the link goes, not what it points to
    EXPECT_FALSE(present(link));
    EXPECT_TRUE(present(outside + "/keep") && present(outside + "/sub/keep"));
    // The item is gone, so a second removal answers with an error text.
    EXPECT_TRUE(files.removeItem(item).has_value());  // nothing there any more
}

TEST(DefaultFileSystem, TheTrashTakesTheItemAndLeavesLinkTargetsAlone)
{
    const std::string outside = makeTree(TestEnvironment::scratch("outside"), {{"keep", 4}});
    // The item is placed under the test home, so it goes to the home's .local/share/Trash.
    const std::string item = makeTree(TestEnvironment::home() + "/Documents/old", {{"own", 4}});
    ASSERT_EQ(::symlink(outside.c_str(), (item + "/to-outside").c_str()), 0);

    DefaultFileSystem& files = DefaultFileSystem::shared();
    ASSERT_EQ(files.trashItem(item), std::nullopt);
    EXPECT_FALSE(present(item));
    EXPECT_TRUE(present(outside + "/keep"));
    const std::string trashed = TestEnvironment::home() + "/.local/share/Trash/files/old";
    EXPECT_TRUE(present(trashed + "/own"));
    // The link is moved as a link; its target keeps its content.
    EXPECT_TRUE(present(trashed + "/to-outside"));
}

TEST(DefaultFileSystem, ANameThatIsNotUtf8GoesToTheTrashUnderItsOwnBytes)
{
    const std::string odd = TestEnvironment::home() + "/caf\xe9";  // Latin-1, not UTF-8
    // Created with the raw bytes through open, so the name reaches the file system unconverted.
    const int fd = ::open(odd.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    DefaultFileSystem& files = DefaultFileSystem::shared();
    EXPECT_EQ(files.trashItem(odd), std::nullopt);
    EXPECT_FALSE(present(odd));
    const std::string trash = TestEnvironment::home() + "/.local/share/Trash";
    EXPECT_TRUE(present(trash + "/files/caf\xe9"));
    // The info names the bytes, escaped.
    const int infoFd = ::open((trash + "/info/caf\xe9.trashinfo").c_str(), O_RDONLY);
    ASSERT_GE(infoFd, 0);
    char buf[512] = {};
    const ssize_t n = ::read(infoFd, buf, sizeof buf - 1);
    ::close(infoFd);
    EXPECT_GT(n, 0);
    // buf is zero-filled and read stops one byte short, so std::string(buf) ends properly; buf is
    // printed on a failure.
    EXPECT_NE(std::string(buf).find("Path=" + TestEnvironment::home() + "/caf%E9\n"), std::string::npos) << buf;
}
