// Starts of the built app over homes of the wrong owner. As root over another user's home it says
// why on the terminal and ends with its status, also where no display can be opened, that home
// byte for byte as before; as root over root's own home it opens as before; a user's start over
// stores a run as root left as root's says once how to give them back, and keeps them as they are.
#include "AppRun.h"
#include "foundation/Paths.h"
#include "platform/HomeOwnership.h"
#include "shell/RootStartRefusal.h"
#include "support/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using FileTest::entriesOf;
using FileTest::isLink;
using FileTest::letOthersThrough;
using FileTest::linkTarget;
using FileTest::nobodyGid;
using FileTest::nobodyUid;
using FileTest::readFile;
using TestEnvironment::writeFile;

namespace {
// Every entry below `root`, itself included, as a change to it would show: its kind and mode, owner,
// size, times of change, and its bytes (by their hash, so that a core file found there is shown
// short) or link target.
void describe(const std::string& root, const std::string& relative, std::vector<std::string>& out)
{
    const std::string path = relative.empty() ? root : root + "/" + relative;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        out.push_back(relative + " missing");
        return;
    }
    std::string line = relative + " mode " + std::to_string(st.st_mode) + " owner " + std::to_string(st.st_uid) + ":" +
                       std::to_string(st.st_gid) + " size " + std::to_string(st.st_size) + " mtime " +
                       std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " ctime " +
                       std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
    if (S_ISREG(st.st_mode))
        line += " sha256 " +
                QCryptographicHash::hash(QByteArray::fromStdString(readFile(path)), QCryptographicHash::Sha256).toHex().toStdString();
    if (S_ISLNK(st.st_mode)) line += " link " + linkTarget(path);
    out.push_back(line);
    if (!S_ISDIR(st.st_mode)) return;
    for (const std::string& name : entriesOf(path)) describe(root, relative.empty() ? name : relative + "/" + name, out);
}

std::vector<std::string> everything(const std::string& root)
{
    std::vector<std::string> out;
    describe(root, "", out);
    return out;
}

void giveTo(const std::string& path, uid_t owner)
{
    ::lchown(path.c_str(), owner, owner == 0 ? 0 : nobodyGid());
    if (isLink(path) || !Paths::isDirectory(path)) return;
    for (const std::string& name : entriesOf(path)) giveTo(path + "/" + name, owner);
}

// A home of "nobody" as a session leaves it: settings, a data folder, a quarantine, the Trash.
std::string usersHome(const std::string& home)
{
    writeFile(home + "/.config/tarnby/com.tarnby.app.plist", "<plist><dict/></plist>");
    writeFile(home + "/.local/share/MirelsCleaner/health.json", "{}");
    writeFile(home + "/.local/share/Trash/files/old", "old");
    writeFile(home + "/.local/share/Trash/info/old.trashinfo", "[Trash Info]\n");
    writeFile(home + "/.Tarnby_Quarantine/.manifest.json", "[]");
    writeFile(home + "/Documents/letter", "dear");
    ::symlink("Documents/letter", (home + "/link").c_str());
    letOthersThrough(home);
    giveTo(home, nobodyUid());
    return home;
}

std::string runtimeFolderOf(const std::string& folder, uid_t owner)
{
    ::mkdir(folder.c_str(), 0700);
    ::chown(folder.c_str(), owner, owner == 0 ? 0 : nobodyGid());
    return folder;
}

sockaddr_un socketAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof(address.sun_path) - 1));
    return address;
}

// A socket bound at `path` (a leading NUL: an abstract name); -1 when the name is taken.
int boundSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = socketAddress(path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + path.size())) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A socket file of a compositor that is gone: it exists, and nobody listens on it.
void leftSocket(const std::string& path)
{
    const int fd = boundSocket(path);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
}

// An X display of the test's own, held by the abstract socket libxcb tries first. With nobody
// listening it is a display whose server is gone; a refusing one turns every client away as a
// server that refuses root does, its answer to the setup "Failed".
class FakeDisplay {
public:
    explicit FakeDisplay(bool refusing)
    {
        for (number_ = 4400; fd_ < 0 && number_ < 4600; ++number_) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number_);
            if (::access(path.c_str(), F_OK) != 0) fd_ = boundSocket(std::string(1, '\0') + path);
        }
        --number_;
        EXPECT_GE(fd_, 0) << "no free display number";
        if (refusing && fd_ >= 0) {
            EXPECT_EQ(::listen(fd_, 8), 0);
            thread_ = std::thread([this] { serve(); });
        }
    }
    ~FakeDisplay()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    FakeDisplay(const FakeDisplay&) = delete;
    FakeDisplay& operator=(const FakeDisplay&) = delete;
    std::string name() const { return ":" + std::to_string(number_); }
    // Clients turned away so far.
    int refused() const { return refused_; }

private:
    // Polls in short steps only to notice the end of the test.
    static bool readable(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 100) > 0;
    }
    void serve()
    {
        while (!stop_) {
            if (!readable(fd_)) continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // The setup's first byte gives the byte order of the answer.
            char order = 0;
            while (!stop_ && !readable(client)) {
            }
            if (::read(client, &order, 1) == 1) {
                const std::string reason = "Authorization required";
                const bool big = order == 'B';
                auto u16 = [big](unsigned v) {
                    return big ? std::string{char(v >> 8), char(v & 0xff)} : std::string{char(v & 0xff), char(v >> 8)};
                };
                const size_t padded = (reason.size() + 3) / 4 * 4;
                std::string answer =
                    std::string{char(0), char(reason.size())} + u16(11) + u16(0) + u16(unsigned(padded / 4)) + reason;
                answer.resize(8 + padded, '\0');
                // Counted before the client can read the answer and go on.
                ++refused_;
                EXPECT_EQ(::send(client, answer.data(), answer.size(), MSG_NOSIGNAL), ssize_t(answer.size()));
                // Until the client lets go, so it reads the answer whole.
                char rest[256];
                while (!stop_ && (!readable(client) || ::read(client, rest, sizeof rest) > 0)) {
                }
            }
            ::close(client);
        }
    }

    int fd_ = -1;
    int number_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> refused_{0};
    std::thread thread_;
};
}  // namespace

TEST(RootStart, AStartAsRootOverAnotherUsersHomeSaysWhyAndChangesNothingThere)
{
    const std::string area = TestEnvironment::scratch("homes");
    const std::string user = usersHome(area + "/user");
    const std::string root = area + "/root";
    ASSERT_EQ(FileOperations::shared().makeFolder(root + "/.config"), QString());
    const std::string runtime = runtimeFolderOf(TestEnvironment::scratch("runtime") + "/root", 0);
    leftSocket(runtime + "/wayland-left");
    const FakeDisplay gone(false);
    const FakeDisplay refusing(true);
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        std::string named;  // the folder the refusal names
    };
    auto withHome = [&](const std::string& home, std::map<std::string, std::string> more) {
        std::map<std::string, std::string> all = AppRun::homeAt(home, runtime);
        for (auto& [name, value] : more) all[name] = value;
        return all;
    };
    // What the toolkit would pick by itself: no QT_QPA_PLATFORM.
    const Case cases[] = {
        {"its home", withHome(user, {}), user},
        {"one XDG folder", withHome(root, {{"XDG_DATA_HOME", user + "/.local/share"}}), user + "/.local/share"},
        {"an XDG folder still to be made", withHome(root, {{"XDG_CACHE_HOME", user + "/.cache/deep"}}), user},
        {"no display", withHome(user, {{"QT_QPA_PLATFORM", ""}}), user},
        {"a display whose server is gone", withHome(user, {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", gone.name()}}), user},
        {"a server that refuses root", withHome(user, {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", refusing.name()}}), user},
        {"a Wayland name with no compositor", withHome(user, {{"QT_QPA_PLATFORM", ""}, {"WAYLAND_DISPLAY", "wayland-9"}}), user},
        {"a Wayland socket its compositor left",
         withHome(user, {{"QT_QPA_PLATFORM", ""}, {"WAYLAND_DISPLAY", "wayland-left"}}), user},
        {"an offscreen toolkit beside a display", withHome(user, {{"DISPLAY", refusing.name()}}), user},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> before = everything(area);
        // Started in that home, where a crash would leave its core file.
        AppRun run(c.environment, 0, TestEnvironment::scratch("logs") + "/" + std::to_string(n++), user);
        ASSERT_TRUE(run.endsByItself());
        EXPECT_EQ(run.status(), RootStartRefusal::kStatus);
        // The whole reason, and nothing before or after it: no lock, no store, no toolkit had a say.
        EXPECT_EQ(run.output(), HomeOwnership::refusal({c.named, nobodyUid()}).toStdString() + "\n");
        EXPECT_EQ(everything(area), before);
    }
    EXPECT_GT(refusing.refused(), 0) << "the refusing server was never asked";
}

TEST(RootStart, TheDialogIsTriedOnlyOnADisplayThatTakesTheProcess)
{
    const std::string runtime = runtimeFolderOf(TestEnvironment::scratch("runtime") + "/root", 0);
    const int compositor = boundSocket(runtime + "/wayland-up");
    ASSERT_GE(compositor, 0);
    ASSERT_EQ(::listen(compositor, 8), 0);
    const FakeDisplay refusing(true);
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;  // of DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, QT_QPA_PLATFORM
        std::string platforms;
    };
    const Case cases[] = {
        {"no display named", {{"XDG_RUNTIME_DIR", runtime}}, ""},
        {"a compositor that accepts", {{"WAYLAND_DISPLAY", "wayland-up"}, {"XDG_RUNTIME_DIR", runtime}}, "wayland;offscreen"},
        {"a compositor named by its path", {{"WAYLAND_DISPLAY", runtime + "/wayland-up"}}, "wayland;offscreen"},
        {"a compositor's name with no runtime folder", {{"WAYLAND_DISPLAY", "wayland-up"}}, ""},
        {"a server that refuses root beside a compositor",
         {{"DISPLAY", refusing.name()}, {"WAYLAND_DISPLAY", "wayland-up"}, {"XDG_RUNTIME_DIR", runtime}}, "wayland;offscreen"},
        {"a toolkit asked for X alone",
         {{"WAYLAND_DISPLAY", "wayland-up"}, {"XDG_RUNTIME_DIR", runtime}, {"QT_QPA_PLATFORM", "xcb"}}, ""},
        {"a toolkit asked for a Wayland plugin with options",
         {{"WAYLAND_DISPLAY", "wayland-up"}, {"XDG_RUNTIME_DIR", runtime}, {"QT_QPA_PLATFORM", "wayland-egl:x=1;xcb"}},
         "wayland-egl:x=1;offscreen"},
        {"an offscreen toolkit",
         {{"WAYLAND_DISPLAY", "wayland-up"}, {"XDG_RUNTIME_DIR", runtime}, {"QT_QPA_PLATFORM", "offscreen"}}, ""},
    };
    const char* const variables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"};
    std::map<std::string, std::string> kept;
    for (const char* v : variables)
        if (const char* value = std::getenv(v)) kept[v] = value;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* v : variables) ::unsetenv(v);
        for (const auto& [name, value] : c.environment) ::setenv(name.c_str(), value.c_str(), 1);
        EXPECT_EQ(RootStartRefusal::platforms(), c.platforms);
    }
    EXPECT_EQ(refusing.refused(), 1);
    for (const char* v : variables) ::unsetenv(v);
    for (const auto& [name, value] : kept) ::setenv(name.c_str(), value.c_str(), 1);
    ::close(compositor);
}

TEST(RootStart, AStartAsRootOverRootsOwnHomeOpensAsBefore)
{
    const std::string home = TestEnvironment::scratch("root");
    ASSERT_EQ(FileOperations::shared().makeFolder(home + "/.config"), QString());
    AppRun run(AppRun::homeAt(home, runtimeFolderOf(TestEnvironment::scratch("runtime") + "/root", 0)), 0,
               TestEnvironment::scratch("logs") + "/run");
    // Past the check: it took the running-app lock of its home.
    EXPECT_TRUE(run.waitUntilItSays("Running app of this home")) << run.output();
    EXPECT_FALSE(run.ended());
    EXPECT_FALSE(run.says(HomeOwnership::kRefusal.left(20).toStdString()));
}

TEST(RootStart, AUsersStartOverStoresARunAsRootLeftSaysHowToMendThemAndKeepsThem)
{
    const std::string area = TestEnvironment::scratch("homes");
    const std::string home = usersHome(area + "/user");
    // What a run as root left: the settings file rewritten as root's, the quarantine made as root's.
    const std::string settings = home + "/.config/tarnby";
    ::chown((settings + "/com.tarnby.app.plist").c_str(), 0, 0);
    ::chmod((settings + "/com.tarnby.app.plist").c_str(), 0600);
    const std::string quarantine = home + "/.Tarnby_Quarantine";
    writeFile(quarantine + "/item", "quarantined");
    giveTo(quarantine, 0);
    ::chmod(quarantine.c_str(), 0700);
    const std::vector<std::string> settingsBefore = everything(settings);
    const std::vector<std::string> quarantineBefore = everything(quarantine);

    const std::map<std::string, std::string> environment =
        AppRun::homeAt(home, runtimeFolderOf(TestEnvironment::scratch("runtime") + "/user", nobodyUid()));
    const std::string logs = TestEnvironment::scratch("logs");
    AppRun first(environment, nobodyUid(), logs + "/first");
    ASSERT_TRUE(first.waitUntilItSays("Running app of this home")) << first.output();
    // A second start answered by the first: the first is past its start, stores and window made.
    bool answered = false;
    for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
        AppRun second(environment, nobodyUid(), logs + "/second");
        ASSERT_TRUE(second.endsByItself());
        EXPECT_EQ(second.status(), 0) << second.output();
        answered = second.says("Handed over to the running app over");
    }
    EXPECT_TRUE(answered);
    first.stop();

    const std::string text = first.output();
    const std::string mend = HomeOwnership::kLeftByRoot
                                 .arg(Paths::display(settings + ", " + quarantine),
                                      Paths::display("sudo chown -R nobody: '" + settings + "' '" + quarantine + "'"))
                                 .toStdString();
    EXPECT_NE(text.find(mend), std::string::npos) << text;
    EXPECT_EQ(text.find(mend), text.rfind(mend)) << "said more than once";
    EXPECT_EQ(everything(settings), settingsBefore);
    EXPECT_EQ(everything(quarantine), quarantineBefore);
}
