#include "QuarantineTestSupport.h"

#include "foundation/NotificationCenter.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace QuarantineTest {

bool waitUntilFinished(const std::function<bool()>& finished)
{
    const bool done = TestEnvironment::waitUntil(finished);
    EXPECT_TRUE(done) << "the store did not finish";
    return done;
}

PostCounter::PostCounter()
{
    NotificationCenter::shared().observe(Notifications::diskSpaceChanged, &context_, [this] { ++count_; });
}

bool SeamFileSystem::onSameDevice(const std::string& path, const std::string& folder) const
{
    return sameDevice ? sameDevice(path) : QuarantineFileSystem::onSameDevice(path, folder);
}

bool SeamFileSystem::moveToTrash(const std::string& path) const
{
    return trash ? trash(path) : QuarantineFileSystem::moveToTrash(path);
}

std::string SeamFileSystem::newStoredNamePrefix() const
{
    std::lock_guard lock(mutex_);
    if (nextPrefix_ < prefixes.size()) return prefixes[nextPrefix_++];
    return QuarantineFileSystem::newStoredNamePrefix();
}

int SeamFileSystem::renameNoReplace(const std::string& from, const std::string& to) const
{
    return rename ? rename(from, to) : QuarantineFileSystem::renameNoReplace(from, to);
}

QString SeamFileSystem::copyData(int fromFd, int toFd, const std::string& fromPath) const
{
    if (copyFails) {
        if (QString e = copyFails(fromPath); !e.isEmpty()) {
            // Half the bytes first, as a disk that fills up would.
            struct stat st;
            ::fstat(fromFd, &st);
            std::vector<char> half(static_cast<size_t>(st.st_size / 2));
            if (!half.empty() && ::read(fromFd, half.data(), half.size()) > 0) (void)!::write(toFd, half.data(), half.size());
            return e;
        }
    }
    return QuarantineFileSystem::copyData(fromFd, toFd, fromPath);
}

QString SeamFileSystem::removeMovedSource(const std::string& path) const
{
    return sourceRemoval ? sourceRemoval(path) : QuarantineFileSystem::removeMovedSource(path);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

unsigned modeOf(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xffff;
}

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool isLink(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string linkTarget(const std::string& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

namespace {
// Removes the tmpfs folder at the end of the test that made it.
class OtherVolumeCleanup : public ::testing::EmptyTestEventListener {
public:
    std::vector<std::string> folders;
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const std::string& f : folders) QDir(QString::fromStdString(f)).removeRecursively();
        folders.clear();
    }
};
OtherVolumeCleanup* cleanup()
{
    static OtherVolumeCleanup* listener = [] {
        auto* l = new OtherVolumeCleanup;
        ::testing::UnitTest::GetInstance()->listeners().Append(l);
        return l;
    }();
    return listener;
}
}  // namespace

std::string otherVolumeFolder()
{
    struct stat shm, home;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(TestEnvironment::home().c_str(), &home) != 0 || shm.st_dev == home.st_dev)
        return {};
    char name[] = "/dev/shm/tarnby-quarantine-test-XXXXXX";
    if (!::mkdtemp(name)) return {};
    cleanup()->folders.emplace_back(name);
    return name;
}

std::string anotherVolume(SeamFileSystem& files)
{
    if (std::string folder = otherVolumeFolder(); !folder.empty()) return folder;
    const std::string fake = TestEnvironment::scratch("other-volume");
    files.rename = [fake, &files](const std::string& from, const std::string& to) {
        auto inside = [&](const std::string& p) { return p.rfind(fake + "/", 0) == 0; };
        if (inside(from) != inside(to)) return EXDEV;
        return files.QuarantineFileSystem::renameNoReplace(from, to);
    };
    return fake;
}

}  // namespace QuarantineTest
