// The freedesktop Trash under the cleanups: it always answers (a Trash it cannot write to, a name
// too long for an info file), never trashes into a folder the user does not own or through a link,
// and keeps the item's own bytes.
#include "foundation/Paths.h"
#include "platform/FreedesktopTrash.h"
#include "scan/DefaultFileSystem.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr uid_t kNobody = 65534;

bool present(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

void touch(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
}

// A home folder that "nobody" owns, inside a test area it can reach.
std::string homeForNobody(const std::string& name)
{
    const std::string home = TestEnvironment::scratch(name);
    for (std::string p = Paths::parentPath(home); p.size() > 1; p = Paths::parentPath(p)) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0 && (st.st_mode & 0005) != 0005) ::chmod(p.c_str(), st.st_mode | 0005);
    }
    ::chown(home.c_str(), kNobody, kNobody);
    return home;
}

// Runs `body` as "nobody" with its own home; a body that never returns fails instead of hanging.
int runAsNobodyAt(const std::string& home, const std::function<bool()>& body)
{
    return TestEnvironment::runUnprivileged([&] {
        ::alarm(TestEnvironment::kHangMs / 1000);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        return body();
    });
}

// Removes what a test left at the top of the shared-memory volume.
struct ShmCleanup {
    std::vector<std::string> paths;
    ~ShmCleanup()
    {
        for (const std::string& p : paths) {
            struct stat st;
            if (::lstat(p.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) QDir(QString::fromStdString(p)).removeRecursively();
            else ::unlink(p.c_str());
        }
    }
};
}  // namespace

TEST(FreedesktopTrash, AnswersWhenTheTrashCannotBeWrittenOrTheNameIsLong)
{
    // A Trash whose info folder belongs to someone else (left by an administrator's session).
    const std::string locked = homeForNobody("locked");
    TestEnvironment::writeFile(locked + "/doc", "doc");
    ::chown((locked + "/doc").c_str(), kNobody, kNobody);
    QDir().mkpath(QString::fromStdString(locked + "/.local/share/Trash/files"));
    QDir().mkpath(QString::fromStdString(locked + "/.local/share/Trash/info"));
    for (const char* p : {"/.local", "/.local/share", "/.local/share/Trash", "/.local/share/Trash/files"})
        ::chown((locked + p).c_str(), kNobody, kNobody);
    ::chmod((locked + "/.local/share/Trash").c_str(), 0700);
    EXPECT_EQ(runAsNobodyAt(locked, [&] {
        const auto error = DefaultFileSystem::shared().trashItem(locked + "/doc");
        return error.has_value() && !error->isEmpty() && present(locked + "/doc");
    }), 0);

    // A name whose info file would be longer than a name may be.
    const std::string home = homeForNobody("long");
    const std::string name(250, 'n');
    touch(home + "/" + name);
    ::chown((home + "/" + name).c_str(), kNobody, kNobody);
    EXPECT_EQ(runAsNobodyAt(home, [&] { return !DefaultFileSystem::shared().trashItem(home + "/" + name).has_value(); }), 0);
    EXPECT_FALSE(present(home + "/" + name));
    const QStringList trashed = QDir(QString::fromStdString(home + "/.local/share/Trash/files")).entryList(QDir::Files);
    ASSERT_EQ(trashed.size(), 1);
    const std::string info = readAll(home + "/.local/share/Trash/info/" + trashed[0].toStdString() + ".trashinfo");
    EXPECT_NE(info.find("Path=" + home + "/" + name + "\n"), std::string::npos) << info;
}

TEST(FreedesktopTrash, AMissingDataFolderIsCreatedNotReplacedByTheWorkingFolder)
{
    const std::string data = TestEnvironment::home() + "/fresh/share";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string item = TestEnvironment::writeFile(TestEnvironment::home() + "/old.txt", "old");
    const std::string cwd = TestEnvironment::scratch("cwd");
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    const QString error = FreedesktopTrash::moveToTrash(item);
    ::chdir(before);

    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(readAll(data + "/Trash/files/old.txt"), "old");
    EXPECT_TRUE(present(data + "/Trash/info/old.txt.trashinfo"));
    EXPECT_TRUE(QDir(QString::fromStdString(cwd)).isEmpty());
}

TEST(FreedesktopTrash, AHomeTrashTheUserKeepsElsewhereByALinkIsUsed)
{
    const std::string kept = TestEnvironment::scratch("kept-trash");
    const std::string data = std::getenv("XDG_DATA_HOME");
    ASSERT_EQ(::symlink(kept.c_str(), (data + "/Trash").c_str()), 0);
    const std::string item = TestEnvironment::writeFile(TestEnvironment::home() + "/old.txt", "old");
    EXPECT_EQ(DefaultFileSystem::shared().trashItem(item), std::nullopt);
    EXPECT_EQ(readAll(kept + "/files/old.txt"), "old");
}

TEST(FreedesktopTrash, AnotherVolumesTrashIsUsedOnlyWhenTheUserOwnsIt)
{
    struct stat shm, home;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(TestEnvironment::home().c_str(), &home) != 0 || shm.st_dev == home.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string userHome = homeForNobody("home");
    const std::string ownTrash = "/dev/shm/.Trash-" + std::to_string(kNobody);
    ASSERT_FALSE(present(ownTrash)) << "left over from an earlier run";
    ASSERT_FALSE(present("/dev/shm/.Trash"));
    char folderName[] = "/dev/shm/tarnby-trash-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folderName), nullptr);
    const std::string folder = folderName;
    ShmCleanup cleanup{{folder, ownTrash, "/dev/shm/.Trash"}};
    ::chown(folder.c_str(), kNobody, kNobody);
    const std::string victim = TestEnvironment::writeFile(folder + "/victim", "mine");
    ::chown(victim.c_str(), kNobody, kNobody);
    auto trash = [&] { return runAsNobodyAt(userHome, [&] { return FreedesktopTrash::moveToTrash(victim).isEmpty(); }); };

    // Someone else's folder in the place of the user's Trash, or a link there, is not used.
    const std::string foreign = folder + "/foreign";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0777), 0);
    ::chmod(foreign.c_str(), 0777);
    ASSERT_EQ(::mkdir(ownTrash.c_str(), 0777), 0);
    ::chmod(ownTrash.c_str(), 0777);
    EXPECT_NE(trash(), 0);
    EXPECT_EQ(readAll(victim), "mine");
    EXPECT_TRUE(QDir(QString::fromStdString(ownTrash)).isEmpty());
    ::rmdir(ownTrash.c_str());
    ASSERT_EQ(::symlink(foreign.c_str(), ownTrash.c_str()), 0);
    EXPECT_NE(trash(), 0);
    EXPECT_EQ(readAll(victim), "mine");
    EXPECT_TRUE(QDir(QString::fromStdString(foreign)).isEmpty());
    ::unlink(ownTrash.c_str());

    // Otherwise the user's own one is made, private, and the info names the item from the top.
    EXPECT_EQ(trash(), 0);
    struct stat st;
    ASSERT_EQ(::lstat(ownTrash.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(readAll(ownTrash + "/files/victim"), "mine");
    const std::string info = readAll(ownTrash + "/info/victim.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + Paths::lastComponent(folder) + "/victim\nDeletionDate=", 0), 0u) << info;

    // An administrator's sticky .Trash comes first, with a folder of the user's own inside.
    TestEnvironment::writeFile(victim, "again");
    ::chown(victim.c_str(), kNobody, kNobody);
    ASSERT_EQ(::mkdir("/dev/shm/.Trash", 01777), 0);
    ::chmod("/dev/shm/.Trash", 01777);
    EXPECT_EQ(trash(), 0);
    EXPECT_EQ(readAll("/dev/shm/.Trash/" + std::to_string(kNobody) + "/files/victim"), "again");
}
