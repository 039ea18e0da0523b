// One running app per home. A start finds out whether a live run of the program already serves this
// home (a lock on a file in the program's own 0700 data folder, keyed on the home); if one does, it
// hands over the one request "show" over any road it can take and the caller exits; otherwise this
// run becomes the running app and listens for that request, on every road it can make, until its
// quit begins. Made by main() before anything else; tests make their own over folders of theirs.
// Main thread.
#pragma once

#include "platform/UniqueFd.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <chrono>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;

class RunningInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tarnby.Reradaz.Instance")
public:
    // The one request and its answer, as a socket carries them; nothing else is ever acted on.
    static constexpr std::string_view kRequest = "show\n";
    static constexpr std::string_view kAnswer = "ok\n";
    static inline const QString kObjectPath = QStringLiteral("/com/tarnby/Reradaz");
    static inline const QString kInterface = QStringLiteral("com.tarnby.Reradaz.Instance");
    static inline const QString kMethod = QStringLiteral("Show");

    struct Config {
        std::string home;           // whose app this is: the key is a short hash of its real path
        std::string dataFolder;     // the program's own folder: the lock, and the socket every start reaches
        std::string runtimeFolder;  // $XDG_RUNTIME_DIR; empty when unset
        std::optional<QDBusConnection> bus;  // the session bus, when there is one
        // A start that finds the lock held keeps trying this long to reach its holder, which may be
        // between taking the lock and opening its channel, or letting both go at its quit.
        std::chrono::milliseconds reachFor{1000};
        // How long a reached holder has to answer; one that took the request but did not answer in
        // time is busy, and shows its window when it can.
        std::chrono::milliseconds answerWithin{3000};
    };
    // The user's home, $XDG_DATA_HOME/MirelsCleaner, $XDG_RUNTIME_DIR and the session bus.
    static Config defaultConfig();

    enum class Start {
        running,     // this run is the app of its home
        handedOver,  // the running app was asked to show itself: this start ends here
        alone,       // neither (no lock to take, or no way to its holder): the start goes on as if alone
    };
    // The channels a running app listens on, in the order a start tries them.
    enum class Road { bus, runtimeSocket, dataSocket };

    explicit RunningInstance(Config config = defaultConfig(), QObject* parent = nullptr);
    ~RunningInstance() override;

    Start start();
    // Stops being the running app: every channel closes, then the lock goes. Done when the quit begins.
    void release();

    bool isRunningApp() const { return lock_.valid(); }
    // The roads this running app listens on, in the order a start tries them.
    std::vector<Road> roads() const;
    const std::string& key() const { return key_; }
    // The bus name of this home's running app, and where a road's socket lies.
    QString busName() const;
    std::string socketPath(Road road) const;

    // A short hash of the real path of `home` (the path as given when it cannot be resolved).
    static std::string keyOf(const std::string& home);

public slots:
    // The request over the bus.
    Q_SCRIPTABLE void Show();

signals:
    void showRequested();

private:
    struct Peer;
    struct Listener;
    enum class Reach { notThere, answered, unanswered };

    bool openDataFolder(QString& why);
    UniqueFd openLock(const std::string& name, QString& why);
    void becomeRunning();
    bool listenOnBus(QString& why);
    bool listenOnSocket(Road road, QString& why);
    Reach reachOverBus(QString& why) const;
    Reach reachOverSocket(Road road, QString& why) const;
    // Where a socket road's socket lies (empty: nowhere), and that folder, open (checked to be this
    // user's own), or invalid with the reason.
    const std::string& roadFolder(Road road) const;
    UniqueFd openRoadFolder(Road road, QString& why) const;
    std::string socketName(Road road) const;
    void acceptPeers(int listener);
    void readPeer(int fd);
    void dropPeer(int fd);

    Config config_;
    std::string key_;
    UniqueFd dataFolder_;
    UniqueFd lock_;
    bool busRegistered_ = false;
    std::list<std::unique_ptr<Listener>> listeners_;
    std::list<std::unique_ptr<Peer>> peers_;
};
