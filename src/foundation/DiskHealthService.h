// Facts about the startup disk for the dashboard and the health check: space of "/", the drive's
// name, protocol, SMART status and medium, and the sizes of nine well-known folders. One shared
// instance, created on first use; its state belongs to the main thread. Also the one folder-size
// routine of the program (calculateFolderSize), callable from any thread.
#pragma once

#include "foundation/Date.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DiskHealthService : public QObject {
    Q_OBJECT
public:
    struct FolderInfo {
        QUuid id;
        QString name;
        std::string path;  // the place itself when it exists, else its first Linux counterpart that does
        QString icon;
        uint64_t size = 0;
        // What the size adds up: the place and its Linux counterparts (one that is a link as where
        // it leads), none inside another.
        std::vector<std::string> folders;
    };

    // What the storage report says about the drive.
    struct DriveFacts {
        QString deviceName;
        QString protocol;
        QString smartStatus;
        bool isSSD = true;
    };

    struct SpaceFigures {
        std::optional<uint64_t> total;
        std::optional<uint64_t> free;
    };

    // The platform pieces a refresh reads; tests replace them.
    struct Sources {
        // Sizes of the file system holding a path as FileSystemSpace counts them (total = used +
        // free); nullopt when it cannot be queried.
        std::function<std::optional<SpaceFigures>(const std::string& path)> fileSystemSpace;
        // The storage report text; nullopt when it cannot be produced.
        std::function<std::optional<std::string>()> storageReport;
        // Runs on worker threads, several at once.
        std::function<uint64_t(const std::string& path)> folderSize;
        // Starts a task off the main thread (the service's own pool).
        std::function<void(std::function<void()> task)> runInBackground;
    };

    static constexpr double cacheDuration = 300.0;
    static inline const QString kUnknown = QStringLiteral("Unknown");

    static DiskHealthService& shared();
    ~DiskHealthService() override;

    const QString& smartStatus() const { return smartStatus_; }
    const QString& driveName() const { return driveName_; }
    const QString& driveProtocol() const { return driveProtocol_; }
    bool isSSD() const { return isSSD_; }
    uint64_t totalDiskSpace() const { return totalDiskSpace_; }
    uint64_t freeDiskSpace() const { return freeDiskSpace_; }
    const std::vector<FolderInfo>& folderSizes() const { return folderSizes_; }
    bool isScanning() const { return isScanning_; }
    std::optional<Date> lastRefresh() const { return lastRefresh_; }

    uint64_t usedDiskSpace() const;
    double usagePercent() const;

    // The full refresh, unless the last one finished less than cacheDuration ago (and `force` is
    // false). `done` runs on the main thread once the refresh that is current at that moment has
    // finished — at once when the cache is fresh — unless `context` is gone by then. A refresh
    // started while another runs supersedes it: the older one publishes nothing more.
    void refresh(bool force, QObject* context = nullptr, std::function<void()> done = {});
    // Re-reads total and free space only; a failed query changes nothing.
    void refreshFreeSpace();

    // Sum of st_size of the regular files below `path` (or of `path` itself when it is a file):
    // symbolic links are not followed, other file systems are not entered, unreadable entries are
    // skipped, a file with several hard links counts each time. 0 for a missing path.
    static uint64_t calculateFolderSize(const std::string& path);
    // The same below a folder the caller holds open (the descriptor stays the caller's): for a
    // folder a walk reached without links.
    static uint64_t calculateOpenFolderSize(int folderFd);

    // Reads a storage report; nullopt when it holds no usable drive entry.
    static std::optional<DriveFacts> parseStorageReport(std::string_view json);

    // The nine folders in their fixed order, each with a new id and size 0, with the Linux
    // counterparts of each that exist (LinuxPlaces), a counterpart that is a link resolved.
    static std::vector<FolderInfo> folderList();

    static Sources defaultSources();
    void setSources(Sources sources) { sources_ = std::move(sources); }

signals:
    void changed();

private:
    struct Waiter {
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> done;
    };

    DiskHealthService();
    void publishSpace(const std::optional<SpaceFigures>& figures, bool zeroWhenMissing);
    void loadDriveInfo(uint64_t generation);
    void applyDriveReport(uint64_t generation, const std::optional<std::string>& report);
    void loadFolderSizes(uint64_t generation);
    void applyFolderSize(uint64_t generation, size_t index, uint64_t size);
    void finishRefresh();

    Sources sources_;
    QString smartStatus_ = kUnknown;
    QString driveName_;
    QString driveProtocol_;
    bool isSSD_ = true;
    uint64_t totalDiskSpace_ = 0;
    uint64_t freeDiskSpace_ = 0;
    std::vector<FolderInfo> folderSizes_;
    bool isScanning_ = false;
    std::optional<Date> lastRefresh_;

    // Every full refresh takes a new number; work of an older number is dropped on arrival.
    uint64_t generation_ = 0;
    size_t foldersPending_ = 0;
    std::vector<Waiter> waiters_;
};
