// One running app per home: the running one listens on every road it can make and a second start
// hands over on any road it can take, also from outside the session; homes of their own never meet,
// a run that begins to quit lets go at once, a socket a killed run left is taken over, a data folder
// open to others is made private and a linked one followed, a start that can neither lock nor reach
// goes on as before, and nothing but the one request from this user is ever acted on.
#include "platform/RunningInstance.h"

#include "foundation/AppLifetime.h"
#include "foundation/Paths.h"
#include "support/FileTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Config = RunningInstance::Config;
using Road = RunningInstance::Road;
using Roads = std::vector<Road>;
using Start = RunningInstance::Start;

namespace {
const QString kLaunch = QStringLiteral("com.tarnby.app.launch");

Config configOver(const std::string& dataFolder, const std::string& runtimeFolder = {})
{
    Config c;
    c.home = TestEnvironment::home();
    c.dataFolder = dataFolder;
    c.runtimeFolder = runtimeFolder;
    // Answers come from this thread's event loop: a slow machine must not turn one into a timeout.
    c.answerWithin = std::chrono::milliseconds(TestEnvironment::kHangMs);
    return c;
}

Config usual() { return configOver(TestEnvironment::home() + "/.local/share/MirelsCleaner"); }

std::string ownFolder(const std::string& name, mode_t mode = 0700)
{
    const std::string folder = TestEnvironment::scratch(name);
    ::chmod(folder.c_str(), mode);
    return folder;
}

// A second start on a thread of its own: it waits for the running app's answer, which this thread
// gives from its event loop.
Start secondStart(const Config& config)
{
    std::future<Start> started = std::async(std::launch::async, [config] { return RunningInstance(config).start(); });
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return started.wait_for(0s) == std::future_status::ready; }));
    return started.get();
}

// Counts the running app's show requests.
struct Shows {
    explicit Shows(RunningInstance& instance)
    {
        QObject::connect(&instance, &RunningInstance::showRequested, &context, [this] { ++count; });
    }
    QObject context;
    int count = 0;
};

struct QuitStaging {
    QuitStaging() { AppLifetime::resetForTests(); }
    ~QuitStaging() { AppLifetime::resetForTests(); }
};

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string link(const std::string& name, const std::string& target)
{
    const std::string path = TestEnvironment::scratch(name) + "/MirelsCleaner";
    EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    return path;
}

bool isSocket(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool connects(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A session bus of the test's own, its socket in a scratch folder; gone with the object.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return;
        const std::string socket = ownFolder("bus") + "/socket";
        process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                QStringLiteral("--print-address=1"),
                                QStringLiteral("--address=unix:path=%1").arg(QString::fromStdString(socket))});
        // The address is printed once the bus listens.
        if (!process_.waitForStarted(TestEnvironment::kHangMs) || !process_.waitForReadyRead(TestEnvironment::kHangMs)) return;
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        process_.kill();
        process_.waitForFinished(TestEnvironment::kHangMs);
    }
    bool running() const { return !address_.isEmpty(); }
    QDBusConnection connect(const QString& name)
    {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess process_;
    QString address_;
    QStringList names_;
};
}  // namespace

namespace {
// The running app over `config` listens on `roads` and answers a second start over `other`, and
// lets go of every road as its quit begins.
void expectHandOverUntilTheQuit(const Config& config, const Config& other, const Roads& roads)
{
    const QuitStaging staging;
    RunningInstance running(config);
    ASSERT_EQ(running.start(), Start::running);
    EXPECT_EQ(running.roads(), roads);
    for (const Road road : roads) {
        if (road != Road::bus) {
            EXPECT_TRUE(isSocket(running.socketPath(road)));
        }
    }
    Shows shows(running);

    EXPECT_EQ(secondStart(other), Start::handedOver);
    EXPECT_EQ(shows.count, 1);

    // Another home over the same folders is an app of its own.
    Config elsewhere = other;
    elsewhere.home = TestEnvironment::scratch("another home");
    {
        RunningInstance own(elsewhere);
        EXPECT_EQ(own.start(), Start::running);
        EXPECT_NE(own.key(), running.key());
    }

    // The quit begins: the run lets go of every channel and its lock, and a start opens as usual.
    AppLifetime::beginQuit();
    EXPECT_FALSE(running.isRunningApp());
    EXPECT_TRUE(running.roads().empty());
    for (const Road road : roads) {
        if (road != Road::bus) {
            EXPECT_FALSE(Paths::exists(running.socketPath(road)));
        }
    }
    RunningInstance next(other);
    EXPECT_EQ(next.start(), Start::running);
    EXPECT_EQ(next.roads(), roads);
    EXPECT_EQ(shows.count, 1);
}
}  // namespace

TEST(RunningInstance, ASecondStartHandsOverOverASocketUntilTheQuitBegins)
{
    const std::string data = TestEnvironment::home() + "/.local/share/MirelsCleaner";
    // A data folder whose socket path is past the 107 bytes a socket address takes.
    const std::string deep = TestEnvironment::scratch(std::string(110, 'd')) + "/MirelsCleaner";
    // Data folders an earlier build or the user left: open to the group (made under umask 002), or a
    // link of the user's to a folder elsewhere, private or not. Each ends private.
    const std::string groupWritable = ownFolder("group-writable", 0775);
    const std::string linkedTo = ownFolder("linked data");
    const std::string openLinkedTo = ownFolder("open linked data", 0777);
    struct Case {
        const char* name;
        Config config;
        Roads roads;
        std::string endsPrivate;
    };
    const Case cases[] = {
        {"sockets in the runtime folder and the data folder", configOver(data, ownFolder("runtime")),
         {Road::runtimeSocket, Road::dataSocket}, data},
        {"no runtime folder: a socket in the data folder", configOver(data), {Road::dataSocket}, data},
        {"a runtime folder others may write to is passed by", configOver(data, ownFolder("shared runtime", 0777)), {Road::dataSocket}, data},
        {"a socket path past 107 bytes", configOver(deep), {Road::dataSocket}, deep},
        {"a group-writable data folder is made private", configOver(groupWritable), {Road::dataSocket}, groupWritable},
        {"a data folder that is the user's link is followed", configOver(link("link", linkedTo)), {Road::dataSocket}, linkedTo},
        {"a linked data folder others may write to is made private", configOver(link("open link", openLinkedTo), ownFolder("runtime 2")),
         {Road::runtimeSocket, Road::dataSocket}, openLinkedTo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectHandOverUntilTheQuit(c.config, c.config, c.roads);
        EXPECT_EQ(modeOf(c.endsPrivate), 0700u);
        if (c.config.dataFolder == deep) {
            EXPECT_GT(RunningInstance(c.config).socketPath(Road::dataSocket).size(), 107u);
        }
    }
}

TEST(RunningInstance, ASecondStartHandsOverOverTheSessionBusUntilTheQuitBegins)
{
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon here to run a session bus of the test's own";
    // Each run has its own connection; the runtime folder is there, and passed by for the bus.
    Config config = configOver(TestEnvironment::home() + "/.local/share/MirelsCleaner", ownFolder("runtime"));
    Config other = config;
    config.bus = bus.connect(QStringLiteral("running"));
    other.bus = bus.connect(QStringLiteral("second"));
    ASSERT_TRUE(config.bus->isConnected() && other.bus->isConnected());
    expectHandOverUntilTheQuit(config, other, {Road::bus, Road::runtimeSocket, Road::dataSocket});
    EXPECT_FALSE(Paths::exists(RunningInstance(config).socketPath(Road::runtimeSocket)));
}

// A start from a terminal outside the desktop session (su -, ssh, an old tmux) has no session bus
// or no runtime folder, or neither; a running app started there has as few. Every such start still
// hands over, through the data folder when nothing else is shared.
TEST(RunningInstance, AStartFromOutsideTheSessionHandsOverOnAnyRoadBothShare)
{
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon here to run a session bus of the test's own";
    const QDBusConnection runningBus = bus.connect(QStringLiteral("running"));
    const QDBusConnection startBus = bus.connect(QStringLiteral("second"));
    ASSERT_TRUE(runningBus.isConnected() && startBus.isConnected());
    const std::string data = TestEnvironment::home() + "/.local/share/MirelsCleaner";
    const std::string runtime = ownFolder("runtime");
    struct Side {
        bool bus;
        bool runtime;
    };
    auto over = [&](Side side, const QDBusConnection& connection) {
        Config c = configOver(data, side.runtime ? runtime : std::string());
        if (side.bus) c.bus = connection;
        return c;
    };
    const Roads all = {Road::bus, Road::runtimeSocket, Road::dataSocket};
    const QString viaBus = QStringLiteral("the session bus"), viaRuntime = QStringLiteral("a socket in the runtime folder"),
                  viaData = QStringLiteral("a socket in the data folder");
    struct Case {
        const char* name;
        Side running;
        Side start;
        Roads roads;
        QString handedOverOn;
    };
    const Case cases[] = {
        {"the same session", {true, true}, {true, true}, all, viaBus},
        {"a start with neither bus nor runtime folder", {true, true}, {false, false}, all, viaData},
        {"a start without the bus", {true, true}, {false, true}, all, viaRuntime},
        {"a start without a runtime folder", {true, true}, {true, false}, all, viaBus},
        {"a running app with neither, a start with both", {false, false}, {true, true}, {Road::dataSocket}, viaData},
        {"a running app with only the runtime folder, a start with only the bus", {false, true}, {true, false},
         {Road::runtimeSocket, Road::dataSocket}, viaData},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningInstance running(over(c.running, runningBus));
        ASSERT_EQ(running.start(), Start::running);
        EXPECT_EQ(running.roads(), c.roads);
        Shows shows(running);
        EXPECT_EQ(secondStart(over(c.start, startBus)), Start::handedOver);
        EXPECT_EQ(shows.count, 1);
        const QStringList handedOver = log.messages(kLaunch).filter(QStringLiteral("Handed over to the running app over"));
        ASSERT_FALSE(handedOver.isEmpty());
        EXPECT_TRUE(handedOver.last().endsWith(c.handedOverOn)) << handedOver.last().toStdString();
    }
}

// A data folder others could write may hold a lock one of them left and keeps: it is not trusted.
// The folder is made private, the lock made anew, and the next start hands over.
TEST(RunningInstance, ALockAnotherUserLeftInTheDataFolderIsMadeAnew)
{
    LogCapture log;
    const std::string data = ownFolder("open data folder", 0777);
    Config config = configOver(data);
    config.reachFor = 50ms;
    const std::string lock = data + "/instance-" + RunningInstance(config).key() + ".lock";
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_EQ(::fchown(held, nobody ? nobody->pw_uid : 65534, nobody ? nobody->pw_gid : 65534), 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    RunningInstance running(config);
    ASSERT_EQ(running.start(), Start::running);
    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_TRUE(log.contains(kLaunch, QStringLiteral("made private")));
    struct stat st {};
    ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == ::geteuid());
    Shows shows(running);
    EXPECT_EQ(secondStart(config), Start::handedOver);
    EXPECT_EQ(shows.count, 1);
    ::close(held);
}

TEST(RunningInstance, ASocketAKilledRunLeftIsRemovedAndTaken)
{
    if (TestEnvironment::childRole() == "killed") {
        RunningInstance run(usual());
        if (run.start() != Start::running) ::_exit(1);
        ::raise(SIGKILL);
    }
    const pid_t child = TestEnvironment::spawnChild("killed");
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    RunningInstance probe(usual());
    const std::string socket = probe.socketPath(Road::dataSocket);
    ASSERT_TRUE(isSocket(socket)) << "the killed run left its socket";
    EXPECT_FALSE(connects(socket)) << "nothing listens on it";

    // The lock went with the killed run: the socket is nobody's, and the next start takes its name.
    RunningInstance running(usual());
    ASSERT_EQ(running.start(), Start::running);
    EXPECT_EQ(running.roads(), Roads{Road::dataSocket});
    EXPECT_TRUE(connects(socket));
    Shows shows(running);
    EXPECT_EQ(secondStart(usual()), Start::handedOver);
    EXPECT_EQ(shows.count, 1);
}

TEST(RunningInstance, AStartThatCanNeitherLockNorReachGoesOnAsBefore)
{
    LogCapture log;
    // No data folder to lock in: a file in its place, a folder of another user (open to others or
    // not, and left as it is), a link to one, or a link that leads nowhere.
    {
        const passwd* nobody = ::getpwnam("nobody");
        auto foreign = [nobody](const char* name, mode_t mode) {
            const std::string folder = TestEnvironment::scratch(name) + "/MirelsCleaner";
            EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
            EXPECT_EQ(::chown(folder.c_str(), nobody ? nobody->pw_uid : 65534, nobody ? nobody->pw_gid : 65534), 0);
            EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
            return folder;
        };
        const std::string foreignOpen = foreign("foreign open", 0777);
        const std::string folders[] = {
            TestEnvironment::writeFile(TestEnvironment::scratch("file") + "/MirelsCleaner", "x"),
            foreign("foreign", 0700),
            foreignOpen,
            link("link to foreign", foreign("linked foreign", 0700)),
            link("dangling link", TestEnvironment::scratch("gone") + "/nothing"),
        };
        for (const std::string& folder : folders) {
            SCOPED_TRACE(folder);
            EXPECT_EQ(RunningInstance(configOver(folder)).start(), Start::alone);
        }
        EXPECT_EQ(log.messages(kLaunch).filter(QStringLiteral("Starting without looking for a running app")).size(),
                  static_cast<qsizetype>(std::size(folders)));
        EXPECT_EQ(modeOf(foreignOpen), 0777u);
    }
    // The lock is taken but no channel can be made (no bus, no runtime folder, a folder where the
    // socket would go): the run goes on, and a second start, unable to reach it, opens on its own.
    {
        const std::string data = TestEnvironment::scratch("no channel") + "/MirelsCleaner";
        Config config = configOver(data);
        config.reachFor = 50ms;
        RunningInstance running(config);
        ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(running.socketPath(Road::dataSocket).c_str(), 0700), 0);
        EXPECT_EQ(running.start(), Start::running);
        EXPECT_TRUE(running.roads().empty());
        EXPECT_TRUE(log.contains(kLaunch, QStringLiteral("No channel for a second start to reach this run")));
        EXPECT_EQ(secondStart(config), Start::alone);
        EXPECT_TRUE(log.contains(kLaunch, QStringLiteral("cannot be reached")));
        EXPECT_TRUE(Paths::isDirectory(running.socketPath(Road::dataSocket))) << "what was in the way stays";
    }
}

TEST(RunningInstance, OnlyTheOneRequestOfThisUserIsActedOn)
{
    LogCapture log;
    // The runtime folder lies where another user can reach the socket, which is opened to everyone
    // here so that only the check of the peer stands in the way.
    char folderName[] = "/tmp/tarnby-peers-XXXXXX";
    ASSERT_NE(::mkdtemp(folderName), nullptr);
    const std::string runtime = folderName;
    const struct Removed {
        std::string folder;
        ~Removed() { std::filesystem::remove_all(folder); }
    } removed{runtime};
    ::chmod(runtime.c_str(), 0711);
    const Config config = configOver(usual().dataFolder, runtime);
    RunningInstance running(config);
    ASSERT_EQ(running.start(), Start::running);
    ASSERT_EQ(running.roads(), (Roads{Road::runtimeSocket, Road::dataSocket}));
    const std::string socket = running.socketPath(Road::runtimeSocket);
    ::chmod(socket.c_str(), 0666);
    Shows shows(running);

    auto send = [&socket](const std::string& bytes) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::copy(socket.begin(), socket.end(), address.sun_path);
        bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (sent && !bytes.empty()) sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0;
        ::close(fd);
        return sent;
    };
    // Another user's start, sending the very request.
    EXPECT_EQ(TestEnvironment::runUnprivileged([&] { return send(std::string(RunningInstance::kRequest)); }), 0);
    // This user's, with anything but the request: other words, a request cut short, an endless line.
    const std::string junk[] = {"SHOW\n", "shown", "show", std::string("sh\0w\n", 5), "show me everything\n" + std::string(60000, 'x')};
    for (const std::string& bytes : junk) ASSERT_TRUE(send(bytes));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        return log.messages(kLaunch).filter(QStringLiteral("Refused a hand-over from another user")).size() == 1 &&
               log.messages(kLaunch).filter(QStringLiteral("not the one request")).size() == static_cast<qsizetype>(std::size(junk));
    }));
    EXPECT_EQ(shows.count, 0);

    EXPECT_EQ(secondStart(config), Start::handedOver);
    EXPECT_EQ(shows.count, 1);
}
