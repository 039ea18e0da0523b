// Starts of the built app over homes of the wrong owner. As root over another user's home it says
// why on the terminal and ends, that home byte for byte as before; as root over root's own home it
// opens as before; a user's start over stores a run as root left as root's says once how to give
// them back, and keeps them as they are.
#include "foundation/Paths.h"
#include "platform/HomeOwnership.h"
#include "shell/RootStartRefusal.h"
#include "support/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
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
// Only a hang runs into it.
constexpr int kHangMs = 180000;

// Every entry below `root`, itself included, as a change to it would show: its kind and mode, owner,
// size, times of change, and its bytes or link target.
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
    if (S_ISREG(st.st_mode)) line += " bytes " + readFile(path);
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

// A run of the built app with its own environment, as user `uid`, its terminal output in a file.
class AppRun {
public:
    AppRun(const std::map<std::string, std::string>& environment, uid_t uid, const std::string& log) : log_(log)
    {
        std::map<std::string, std::string> all = {
            {"PATH", "/usr/bin:/bin"},
            {"LC_ALL", "C.UTF-8"},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QT_FORCE_STDERR_LOGGING", "1"},
            {"QT_LOGGING_RULES", "com.tarnby.app.launch.info=true"},
            // No bus: a second start reaches the first over a socket.
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
        };
        for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(variable)) all[variable] = value;
        for (const auto& [name, value] : environment) all[name] = value;
        std::vector<std::string> entries;
        for (const auto& [name, value] : all) entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string app = TestEnvironment::buildDir() + "/reradaz";
        char* argv[] = {app.data(), nullptr};
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const gid_t gid = uid == 0 ? 0 : nobodyGid();
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::chdir("/") != 0) ::_exit(97);
            if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(99);
            ::execve(app.c_str(), argv, envp.data());
            ::_exit(98);
        }
        ::close(out);
    }
    ~AppRun() { stop(); }
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    bool ended()
    {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
        }
        return pid_ <= 0;
    }
    bool endsByItself() { return TestEnvironment::waitUntil([this] { return ended(); }, kHangMs); }
    bool says(const std::string& text) const { return output().find(text) != std::string::npos; }
    bool waitUntilItSays(const std::string& text)
    {
        return TestEnvironment::waitUntil([&] { return says(text) || ended(); }, kHangMs) && says(text);
    }
    void stop()
    {
        if (ended()) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    int status() const { return status_; }
    std::string output() const { return readFile(log_); }

private:
    std::string log_;
    pid_t pid_ = -1;
    int status_ = -1;
};

std::map<std::string, std::string> homeAt(const std::string& home, const std::string& runtime)
{
    return {{"HOME", home},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"XDG_DATA_HOME", home + "/.local/share"},
            {"XDG_CACHE_HOME", home + "/.cache"},
            {"XDG_STATE_HOME", home + "/.local/state"},
            {"XDG_RUNTIME_DIR", runtime}};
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
}  // namespace

TEST(RootStart, AStartAsRootOverAnotherUsersHomeSaysWhyAndChangesNothingThere)
{
    const std::string area = TestEnvironment::scratch("homes");
    const std::string user = usersHome(area + "/user");
    const std::string root = area + "/root";
    ASSERT_EQ(FileOperations::shared().makeFolder(root + "/.config"), QString());
    const std::string runtime = runtimeFolderOf(TestEnvironment::scratch("runtime") + "/root", 0);
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        std::string named;  // the folder the refusal names
    };
    std::map<std::string, std::string> oneFolder = homeAt(root, runtime);
    oneFolder["XDG_DATA_HOME"] = user + "/.local/share";
    const Case cases[] = {
        {"its home", homeAt(user, runtime), user},
        {"one XDG folder", oneFolder, user + "/.local/share"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> before = everything(area);
        AppRun run(c.environment, 0, TestEnvironment::scratch("logs") + "/" + std::to_string(n++));
        ASSERT_TRUE(run.endsByItself());
        EXPECT_EQ(run.status(), RootStartRefusal::kStatus);
        // The whole reason, and nothing before it: no lock, no store, no toolkit had a say.
        EXPECT_EQ(run.output(), HomeOwnership::refusal({c.named, nobodyUid()}).toStdString() + "\n");
        EXPECT_EQ(everything(area), before);
    }
}

TEST(RootStart, AStartAsRootOverRootsOwnHomeOpensAsBefore)
{
    const std::string home = TestEnvironment::scratch("root");
    ASSERT_EQ(FileOperations::shared().makeFolder(home + "/.config"), QString());
    AppRun run(homeAt(home, runtimeFolderOf(TestEnvironment::scratch("runtime") + "/root", 0)), 0,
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
        homeAt(home, runtimeFolderOf(TestEnvironment::scratch("runtime") + "/user", nobodyUid()));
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
