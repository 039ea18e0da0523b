/*
 * Decides at start whether this run serves its home or hands the start over to a run that already
 * does. start() opens the private data folder and a lock file named by a hash of the home. A start
 * that gets the exclusive flock becomes the running app and listens on every road it can make: a
 * session-bus name and object, a socket in the runtime folder and a socket in the data folder. A
 * start that finds the lock held tries each road in turn until one takes the request or reachFor
 * runs out. Over a socket it sends kRequest and waits for kAnswer; the running app hears only
 * peers of its own user, answers, and emits showRequested(). release() undoes all of it, removing
 * only the socket names this run bound.
 */
#include "platform/RunningInstance.h"

#include "foundation/AppLifetime.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/LinuxPlaces.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {
using Steady = std::chrono::steady_clock;

// Owner-only: the data folder is made with this mode and changed to it when found open to others.
constexpr mode_t kFolderMode = 0700;
// Starts that may wait on the running app at once; more are turned away.
constexpr size_t kMostPeers = 8;
// A peer that has not sent the request by then is dropped.
constexpr int kPeerDeadlineMs = 2000;
constexpr std::chrono::milliseconds kRetryStep{20};

const QString kRefusedText = QStringLiteral("Refused a hand-over from another user");
const QString kIgnoredText = QStringLiteral("Ignored a hand-over that was not the one request");

QString why(int err) { return FileOperations::errnoText(err); }

// Compared with the effective uid, the same one SO_PEERCRED is checked against.
bool isOwn(const struct stat& st) { return st.st_uid == ::geteuid(); }
bool othersMayWrite(const struct stat& st) { return (st.st_mode & 022) != 0; }

QString notOwnFolder(const std::string& path) { return QStringLiteral("%1 is not this user's own folder").arg(Paths::display(path)); }

// The runtime folder, where a socket may live: a real folder of this user that nobody else can write.
UniqueFd openRuntimeFolder(const std::string& path, QString& reason)
{
    // O_NOFOLLOW refuses a link at the path itself; the folder must then be owned by the effective
    // user and closed to writes by group and others, or no road goes through it.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        reason = QStringLiteral("%1: %2").arg(Paths::display(path), why(errno));
        return fd;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !isOwn(st) || othersMayWrite(st)) {
        reason = notOwnFolder(path);
        return UniqueFd();
    }
    return fd;
}

// The address of `name` in the open folder `dirFd` at `dir`: the path itself when it fits the
// 107 bytes a socket address takes, else the same place reached through the open folder.
bool addressOf(int dirFd, const std::string& dir, const std::string& name, sockaddr_un& address, socklen_t& length)
{
    // The path must be shorter than sun_path to leave room for its terminating zero; a longer one
    // is reached as "/proc/self/fd/<dirFd>/<name>", which works only while dirFd stays open. Too
    // long either way gives false.
    std::string path = Paths::join(dir, name);
    if (path.size() >= sizeof(address.sun_path)) path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
    if (path.size() >= sizeof(address.sun_path)) return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    // The length counts the terminating zero: the offset of sun_path plus the path plus one.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

bool peerIsThisUser(int fd)
{
    // The credentials the peer had when the connection was made; an answer of the wrong size
    // counts as someone else.
    ucred credentials {};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && length == sizeof credentials &&
           credentials.uid == ::geteuid();
}

const char* roadName(RunningInstance::Road road)
{
    switch (road) {
    case RunningInstance::Road::bus: return "the session bus";
    case RunningInstance::Road::runtimeSocket: return "a socket in the runtime folder";
    case RunningInstance::Road::dataSocket: return "a socket in the data folder";
    }
    return "nothing";
}

// The order of tries, both when listening and when reaching: bus, then runtime socket, then data
// socket.
constexpr RunningInstance::Road kRoads[] = {RunningInstance::Road::bus, RunningInstance::Road::runtimeSocket,
                                            RunningInstance::Road::dataSocket};

QString roadNames(const std::vector<RunningInstance::Road>& roads)
{
    QStringList names;
    for (const RunningInstance::Road road : roads) names << QString::fromLatin1(roadName(road));
    return names.join(u", ");
}
}  // namespace

// A socket the running app listens on, its folder and the identity of the name it is bound to,
// which alone is removed at the end (a later run may have bound the name anew).
struct RunningInstance::Listener {
    Road road;
    UniqueFd fd;
    UniqueFd folder;
    dev_t device = 0;
    ino_t inode = 0;
    QSocketNotifier* notifier = nullptr;
};

// A start that reached the running app and is sending its request.
struct RunningInstance::Peer {
    UniqueFd fd;
    QSocketNotifier* notifier = nullptr;
    std::string received;
};

RunningInstance::Config RunningInstance::defaultConfig()
{
    Config c;
    c.home = Paths::homeDirectory();
    // An empty data home leaves no data folder, and start() then runs alone.
    const std::string data = LinuxPlaces::place(LinuxPlaces::Kind::dataHome);
    if (!data.empty()) c.dataFolder = Paths::join(data, "MirelsCleaner");
    // Qt's own stand-in for an unset variable is a shared temporary folder: never used here.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') c.runtimeFolder = runtime;
    // A bus only when connected; otherwise the bus road is skipped without a reason.
    if (QDBusConnection bus = QDBusConnection::sessionBus(); bus.isConnected()) c.bus = bus;
    return c;
}

RunningInstance::RunningInstance(Config config, QObject* parent)
    : QObject(parent), config_(std::move(config)), key_(keyOf(config_.home))
{
}

RunningInstance::~RunningInstance() { release(); }

std::string RunningInstance::keyOf(const std::string& home)
{
    // realpath makes every spelling of the home, a link included, give the same key; when it
    // fails, for instance for a missing home, the standardized path is hashed instead.
    std::string canonical = Paths::standardizePath(home);
    if (char* real = ::realpath(home.c_str(), nullptr)) {
        canonical = real;
        std::free(real);
    }
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(canonical), QCryptographicHash::Sha256);
    // The first 8 bytes of the SHA-256 digest as hex: a key of 16 characters.
    return digest.left(8).toHex().toStdString();
}

// The "h" keeps the last element from starting with a digit, which bus names do not allow.
QString RunningInstance::busName() const { return QStringLiteral("com.tarnby.Reradaz.h%1").arg(QString::fromStdString(key_)); }

// The same key in both folders with different prefixes: "reradaz-<key>.socket" in the runtime
// folder, "instance-<key>.socket" in the data folder.
std::string RunningInstance::socketName(Road road) const
{
    // The runtime folder is shared by every program of the user.
    return (road == Road::runtimeSocket ? "reradaz-" : "instance-") + key_ + ".socket";
}

const std::string& RunningInstance::roadFolder(Road road) const
{
    return road == Road::runtimeSocket ? config_.runtimeFolder : config_.dataFolder;
}

std::string RunningInstance::socketPath(Road road) const
{
    const std::string& folder = roadFolder(road);
    return folder.empty() ? std::string() : Paths::join(folder, socketName(road));
}

bool RunningInstance::openDataFolder(QString& reason)
{
    // Any failure here makes start() run alone with the reason logged; on success dataFolder_
    // keeps the folder open for the lock and the data socket.
    if (config_.dataFolder.empty()) {
        reason = QStringLiteral("there is no data folder");
        return false;
    }
    if (const QString e = FileOperations::shared().makeFolder(config_.dataFolder, kFolderMode); !e.isEmpty()) {
        reason = e;
        return false;
    }
    // Only the user can change the data folder's parent, so a link there is the user's own choice
    // and is followed; the folder reached must still be this user's.
    const std::string& path = config_.dataFolder;
    // Unlike the runtime folder this is opened without O_NOFOLLOW, then checked through the
    // descriptor, so the checks and the later openat calls see the same folder.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        reason = QStringLiteral("%1: %2").arg(Paths::display(path), why(errno));
        return false;
    }
    if (!isOwn(st)) {
        reason = notOwnFolder(path);
        return false;
    }
    // One that others can write (an earlier build made it under the user's umask) is made private.
    if (othersMayWrite(st)) {
        if (::fchmod(fd.get(), kFolderMode) != 0) {
            reason = QStringLiteral("%1 is open to other users and cannot be made private: %2").arg(Paths::display(path), why(errno));
            return false;
        }
        Log::notice(Log::launch(), QStringLiteral("The data folder %1 was open to other users (mode %2); made private (0700)")
                                       .arg(Paths::display(path))
                                       .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
    }
    dataFolder_ = std::move(fd);
    return true;
}

UniqueFd RunningInstance::openLock(const std::string& name, QString& reason)
{
    auto isOwnFile = [](const struct stat& st) { return S_ISREG(st.st_mode) && isOwn(st); };
    for (int attempt = 0;; ++attempt) {
        // O_NOFOLLOW makes a link at the name fail; O_CREAT makes the file on first use with mode
        // 0600.
        UniqueFd fd(::openat(dataFolder_.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        const int err = fd.valid() ? 0 : errno;
        struct stat st {};
        // Only a regular file owned by the effective user is used. On the first failure, a name
        // that exists, is not a folder and is not such a file is unlinked and the open tried once
        // more.
        if (fd.valid() && ::fstat(fd.get(), &st) == 0 && isOwnFile(st)) return fd;
        // Another user could have left something under its name while the folder was open to them:
        // it is not trusted, and the lock is made anew. Only what is not this user's own file goes.
        if (attempt == 0 && ::fstatat(dataFolder_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
            !isOwnFile(st) && ::unlinkat(dataFolder_.get(), name.c_str(), 0) == 0)
            continue;
        // The open's errno when it failed; otherwise the file was there but is not this user's
        // regular file.
        reason = QStringLiteral("%1: %2").arg(Paths::display(Paths::join(config_.dataFolder, name)),
                                              err ? why(err) : QStringLiteral("not a file of this user's"));
        return UniqueFd();
    }
}

RunningInstance::Start RunningInstance::start()
{
    // A call on a run that already serves changes nothing.
    if (isRunningApp()) return Start::running;
    auto alone = [](const QString& reason) {
        Log::notice(Log::launch(), QStringLiteral("Starting without looking for a running app of this home: %1").arg(reason));
        return Start::alone;
    };
    QString reason;
    if (!openDataFolder(reason)) return alone(reason);
    UniqueFd lock = openLock("instance-" + key_ + ".lock", reason);
    if (!lock.valid()) return alone(reason);

    // reachFor counts from the first try, across every round below.
    const Steady::time_point until = Steady::now() + config_.reachFor;
    for (;;) {
        // LOCK_NB never waits; success means no live run holds the lock, since flock is dropped
        // when the holder's descriptor closes, a killed run's included.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            lock_ = std::move(lock);
            becomeRunning();
            return Start::running;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return alone(QStringLiteral("the lock cannot be taken: %1").arg(why(errno)));
        // Held: a live run serves this home.
        QStringList missed;
        // Each round tries every road in kRoads' order; unanswered also counts as handed over,
        // because the running app took the request.
        for (const Road road : kRoads) {
            QString roadWhy;
            const Reach reach = road == Road::bus ? reachOverBus(roadWhy) : reachOverSocket(road, roadWhy);
            if (reach == Reach::answered) {
                Log::info(Log::launch(), QStringLiteral("Handed over to the running app over %1").arg(QString::fromLatin1(roadName(road))));
                return Start::handedOver;
            }
            if (reach == Reach::unanswered) {
                Log::notice(Log::launch(), QStringLiteral("The running app took the request over %1 but did not answer within %2 ms")
                                               .arg(QString::fromLatin1(roadName(road)))
                                               .arg(config_.answerWithin.count()));
                return Start::handedOver;
            }
            if (!roadWhy.isEmpty()) missed << roadWhy;
        }
        // Past the deadline the start runs alone without the lock, so two runs of the home can
        // then be up at once.
        if (Steady::now() >= until) {
            Log::notice(Log::launch(), QStringLiteral("Another run of this home holds its lock but cannot be reached (%1); "
                                                      "starting as a second run")
                                           .arg(missed.isEmpty() ? QStringLiteral("no channel") : missed.join(u"; ")));
            return Start::alone;
        }
        std::this_thread::sleep_for(kRetryStep);
    }
}

void RunningInstance::becomeRunning()
{
    // Every road it can make: a start from outside this session (no bus, no runtime folder) still
    // reaches it through the data folder.
    QStringList missed;
    for (const Road road : kRoads) {
        QString roadWhy;
        if (!(road == Road::bus ? listenOnBus(roadWhy) : listenOnSocket(road, roadWhy)) && !roadWhy.isEmpty()) missed << roadWhy;
    }
    // roads() reports what was made, bus first; an empty list still leaves this run holding the
    // lock, so later starts find it held and run alone once reachFor runs out.
    const std::vector<Road> made = roads();
    if (made.empty()) {
        Log::notice(Log::launch(), QStringLiteral("No channel for a second start to reach this run (%1); it will open a window of its own")
                                       .arg(missed.join(u"; ")));
    } else {
        Log::info(Log::launch(), QStringLiteral("Running app of this home, reached over %1%2")
                                     .arg(roadNames(made), missed.isEmpty() ? QString() : QStringLiteral(" (not over: %1)").arg(missed.join(u"; "))));
    }
    // A run that is quitting is no longer the running app: a start then opens as usual.
    connect(&AppLifetime::notifier(), &AppLifetime::quitBegan, this, &RunningInstance::release);
}

// Runs both when quitting begins and in the destructor; a second call finds nothing left to undo.
// The lock goes last, so no new run can take it and bind these names while they are still being
// removed.
void RunningInstance::release()
{
    if (busRegistered_ && config_.bus) {
        config_.bus->unregisterService(busName());
        config_.bus->unregisterObject(kObjectPath);
        busRegistered_ = false;
    }
    while (!peers_.empty()) dropPeer(peers_.front()->fd.get());
    for (const std::unique_ptr<Listener>& listener : listeners_) {
        listener->notifier->setEnabled(false);
        listener->notifier->deleteLater();
        // Only the name this run bound: once the lock goes, a new run may bind it anew.
        const std::string name = socketName(listener->road);
        struct stat st {};
        if (::fstatat(listener->folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == listener->device &&
            st.st_ino == listener->inode)
            ::unlinkat(listener->folder.get(), name.c_str(), 0);
    }
    listeners_.clear();
    lock_.reset();
    disconnect(&AppLifetime::notifier(), &AppLifetime::quitBegan, this, &RunningInstance::release);
}

std::vector<RunningInstance::Road> RunningInstance::roads() const
{
    std::vector<Road> roads;
    if (busRegistered_) roads.push_back(Road::bus);
    for (const std::unique_ptr<Listener>& listener : listeners_) roads.push_back(listener->road);
    return roads;
}

// The bus method on the object listenOnBus() registers; it does what a complete socket request
// does.
void RunningInstance::Show() { emit showRequested(); }

// --- The bus ---------------------------------------------------------------------------------

bool RunningInstance::listenOnBus(QString& reason)
{
    // Without a bus this returns false with no reason, so the road is not counted as missed.
    if (!config_.bus || !config_.bus->isConnected()) return false;
    QDBusConnection& bus = *config_.bus;
    // The object goes first and is unregistered again when the name cannot be had;
    // DontQueueService makes the request fail at once instead of waiting for the owner to leave.
    if (!bus.registerObject(kObjectPath, kInterface, this, QDBusConnection::ExportScriptableSlots)) {
        reason = QStringLiteral("the bus object cannot be registered: %1").arg(bus.lastError().message());
        return false;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(busName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        reason = QStringLiteral("the bus name %1 cannot be taken: %2")
                     .arg(busName(), reply.isValid() ? QStringLiteral("it has an owner") : reply.error().message());
        bus.unregisterObject(kObjectPath);
        return false;
    }
    busRegistered_ = true;
    return true;
}

RunningInstance::Reach RunningInstance::reachOverBus(QString& reason) const
{
    if (!config_.bus || !config_.bus->isConnected()) return Reach::notThere;
    const QDBusMessage call = QDBusMessage::createMethodCall(busName(), kObjectPath, kInterface, kMethod);
    // A blocking call bounded by answerWithin, in milliseconds; running out is reported as
    // unanswered.
    const QDBusMessage reply = config_.bus->call(call, QDBus::Block, static_cast<int>(config_.answerWithin.count()));
    if (reply.type() == QDBusMessage::ReplyMessage) return Reach::answered;
    const QDBusError error(reply);
    if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout || error.type() == QDBusError::TimedOut)
        return Reach::unanswered;
    // ServiceUnknown means no run owns the name: not there, and given no reason.
    if (error.type() != QDBusError::ServiceUnknown)
        reason = QStringLiteral("the bus: %1").arg(error.message());
    return Reach::notThere;
}

// --- Sockets ---------------------------------------------------------------------------------

UniqueFd RunningInstance::openRoadFolder(Road road, QString& reason) const
{
    if (road == Road::dataSocket) {
        // The data road duplicates the open data folder, so the caller's descriptor is its own;
        // the runtime road reopens and checks its folder on every call.
        UniqueFd fd(dataFolder_.valid() ? ::fcntl(dataFolder_.get(), F_DUPFD_CLOEXEC, 0) : -1);
        if (!fd.valid()) reason = QStringLiteral("the data folder is not open");
        return fd;
    }
    if (config_.runtimeFolder.empty()) return UniqueFd();
    return openRuntimeFolder(config_.runtimeFolder, reason);
}

bool RunningInstance::listenOnSocket(Road road, QString& reason)
{
    UniqueFd folder = openRoadFolder(road, reason);
    if (!folder.valid()) return false;
    const std::string& dir = roadFolder(road);
    const std::string name = socketName(road);
    auto fail = [&](const QString& what) {
        reason = QStringLiteral("%1: %2").arg(Paths::display(Paths::join(dir, name)), what);
        return false;
    };
    sockaddr_un address {};
    socklen_t length = 0;
    // The address is worked out before anything is removed, so a name that cannot be bound is left
    // as it is.
    if (!addressOf(folder.get(), dir, name, address, length)) return fail(QStringLiteral("the path is too long"));
    // This run holds the lock, so a socket found there is one a killed run left: it goes.
    struct stat st {};
    // Only a socket is removed; anything else at the name stops this road.
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISSOCK(st.st_mode)) return fail(QStringLiteral("something other than a socket is in the way"));
        if (::unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT) return fail(why(errno));
    }
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener.valid()) return fail(why(errno));
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return fail(why(errno));
    // The name is checked after bind, and its device and inode are kept for release(); an errno of
    // 0 here means something other than a socket and is reported as EEXIST. The name is then made
    // 0600.
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode)) {
        const int err = errno;
        return fail(why(err ? err : EEXIST));
    }
    ::fchmodat(folder.get(), name.c_str(), 0600, 0);
    // The backlog is kMostPeers; a start that finds it full gets EAGAIN and goes on to the next
    // road.
    if (::listen(listener.get(), static_cast<int>(kMostPeers)) != 0) {
        const int err = errno;
        ::unlinkat(folder.get(), name.c_str(), 0);
        return fail(why(err));
    }
    // The listener owns the socket and the folder descriptor; fd is copied for the lambda because
    // made is moved into listeners_.
    auto made = std::make_unique<Listener>(Listener{road, std::move(listener), std::move(folder), st.st_dev, st.st_ino});
    const int fd = made->fd.get();
    made->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(made->notifier, &QSocketNotifier::activated, this, [this, fd] { acceptPeers(fd); });
    listeners_.push_back(std::move(made));
    return true;
}

void RunningInstance::acceptPeers(int listener)
{
    // Accepts until accept4 fails (EAGAIN once the queue is empty), so one notification takes
    // every waiting start.
    for (;;) {
        UniqueFd peer(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!peer.valid()) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        // Only a start of this user is heard, and only so many at once.
        if (!peerIsThisUser(peer.get())) {
            // A refused or surplus peer is closed when its UniqueFd leaves the loop body.
            Log::notice(Log::launch(), kRefusedText);
            continue;
        }
        // Past kMostPeers the connection is closed without a word; the start then sees it close
        // before any answer and treats the road as not there.
        if (peers_.size() >= kMostPeers) continue;
        auto p = std::make_unique<Peer>();
        const int fd = peer.get();
        p->fd = std::move(peer);
        p->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(p->notifier, &QSocketNotifier::activated, this, [this, fd] { readPeer(fd); });
        // The deadline timer is tied to the notifier; a peer already dropped is not found, and the
        // timer then does nothing.
        QTimer::singleShot(kPeerDeadlineMs, p->notifier, [this, fd] { dropPeer(fd); });
        peers_.push_back(std::move(p));
    }
}

void RunningInstance::readPeer(int fd)
{
    const auto found = std::find_if(peers_.begin(), peers_.end(), [fd](const auto& p) { return p->fd.get() == fd; });
    if (found == peers_.end()) return;
    Peer& peer = **found;
    // Never more than the request still lacks.
    char bytes[kRequest.size()];
    // Asks for at most the bytes still missing, so received never grows past the request's length.
    const ssize_t n = ::read(fd, bytes, kRequest.size() - peer.received.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n > 0) peer.received.append(bytes, static_cast<size_t>(n));
    // End of stream, a read error, or bytes that stop being a prefix of kRequest end the peer;
    // with 3 bytes received, the next read asks for the request's length minus 3.
    if (n <= 0 || !kRequest.starts_with(peer.received)) {
        Log::notice(Log::launch(), kIgnoredText);
        return dropPeer(fd);
    }
    // The answer is sent without blocking, and the peer is dropped before showRequested() is
    // emitted.
    if (peer.received.size() < kRequest.size()) return;
    ::send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    dropPeer(fd);
    emit showRequested();
}

void RunningInstance::dropPeer(int fd)
{
    const auto found = std::find_if(peers_.begin(), peers_.end(), [fd](const auto& p) { return p->fd.get() == fd; });
    if (found == peers_.end()) return;
    // Deleted later: this may run inside the notifier's own signal.
    (*found)->notifier->setEnabled(false);
    (*found)->notifier->deleteLater();
    peers_.erase(found);
}

RunningInstance::Reach RunningInstance::reachOverSocket(Road road, QString& reason) const
{
    // Each try opens the road's folder afresh and connects through it, keeping nothing open
    // between tries.
    UniqueFd folder = openRoadFolder(road, reason);
    if (!folder.valid()) return Reach::notThere;
    const std::string& dir = roadFolder(road);
    const std::string name = socketName(road);
    sockaddr_un address {};
    socklen_t length = 0;
    if (!addressOf(folder.get(), dir, name, address, length)) return Reach::notThere;
    UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s.valid()) return Reach::notThere;
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // Nothing listens there (yet, or any more), or it is too busy to take one more start.
        if (errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN)
            reason = QStringLiteral("%1: %2").arg(Paths::display(Paths::join(dir, name)), why(errno));
        // ENOENT, ECONNREFUSED and EAGAIN get no reason: no socket, a socket nobody listens on any
        // more, or a full backlog.
        return Reach::notThere;
    }
    if (!peerIsThisUser(s.get())) {
        reason = QStringLiteral("%1 is another user's").arg(Paths::display(Paths::join(dir, name)));
        return Reach::notThere;
    }
    // The whole request goes in one send; anything short counts as not there.
    if (::send(s.get(), kRequest.data(), kRequest.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(kRequest.size()))
        return Reach::notThere;
    // The answer, bounded in size and time.
    std::string answer;
    // Each poll waits at most the time left; running out is unanswered, a poll error is not there.
    const Steady::time_point until = Steady::now() + config_.answerWithin;
    while (answer.size() < kAnswer.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count();
        if (left <= 0) return Reach::unanswered;
        pollfd p{s.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return ready == 0 ? Reach::unanswered : Reach::notThere;
        char bytes[kAnswer.size()];
        const ssize_t n = ::read(s.get(), bytes, kAnswer.size() - answer.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return Reach::notThere;  // closed without answering: it was letting go
        answer.append(bytes, static_cast<size_t>(n));
    }
    // A complete answer that differs from kAnswer counts as not there.
    return answer == kAnswer ? Reach::answered : Reach::notThere;
}
