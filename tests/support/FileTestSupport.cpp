#include "support/FileTestSupport.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace FileTest {

void copyHalf(int fromFd, int toFd)
{
    struct stat st;
    ::fstat(fromFd, &st);
    std::vector<char> half(static_cast<size_t>(st.st_size / 2));
    if (!half.empty() && ::read(fromFd, half.data(), half.size()) > 0) (void)!::write(toFd, half.data(), half.size());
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
    char name[] = "/dev/shm/tarnby-volume-test-XXXXXX";
    if (!::mkdtemp(name)) return {};
    cleanup()->folders.emplace_back(name);
    return name;
}

std::string fakeOtherVolume(std::function<int(const std::string&, const std::string&)>& rename,
                            std::function<int(const std::string&, const std::string&)> realRename)
{
    const std::string fake = TestEnvironment::scratch("other-volume");
    rename = [fake, realRename](const std::string& from, const std::string& to) {
        auto inside = [&](const std::string& p) { return p.rfind(fake + "/", 0) == 0; };
        if (inside(from) != inside(to)) return EXDEV;
        return realRename(from, to);
    };
    return fake;
}

}  // namespace FileTest
