// The state of the Large Files screen and its operations: the walk for the biggest files below the
// user's folders, the search and sort of the list, the selection, and moves to the Trash. Owned by
// LargeFilesView (one per screen, gone with it); only the threshold outlives it, as the user
// default "largeFilesMinSizeMB". State changes on the main thread; the walk and the moves run off it.
#pragma once

#include "largefiles/LargeFileInfo.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FileSystemProviding;

// The order of the list; the raw value is the chip's label.
enum class SortOption { size, name, date };
inline constexpr std::array<SortOption, 3> allSortOptions{SortOption::size, SortOption::name, SortOption::date};
// "Size", "Name", "Date".
QString rawValue(SortOption option);
std::optional<SortOption> sortOptionFromRawValue(const QString& raw);

class LargeFilesModel : public QObject {
    Q_OBJECT
public:
    static inline const QString kMinSizeKey = QStringLiteral("largeFilesMinSizeMB");
    static constexpr int64_t kDefaultMinSizeMB = 100;
    static inline const QString kScanningText = QStringLiteral("Scanning directories...");
    // "%1" the file's name, "%2" why the Trash refused it.
    static inline const QString kTrashFileFailedFormat = QStringLiteral("Couldn't move \"%1\" to Trash — %2");
    // The reason given when the file is no longer the one the walk listed.
    static inline const QString kChangedReason = QStringLiteral("it changed since the scan");
    // "%1" the failed count, "%2" the count handed to the move.
    static inline const QString kTrashSelectedFailedFormat = QStringLiteral("Couldn't move %1 of %2 items to Trash");
    // What the end of the process names when a move to the Trash holds it past its limit.
    static inline const QString kTrashWorkName = QStringLiteral("Large Files move to the Trash");

    struct SizeThreshold {
        QString label;
        int64_t megabytes;
    };
    static const std::array<SizeThreshold, 5>& sizeThresholds();

    // The folders the scan walks: the home folder followed by "/Downloads", "/Documents",
    // "/Desktop", "/Pictures", "/Movies", "/Music", "/Library/Application Support/MobileSync" and
    // "/Library/Caches", each followed by its Linux counterpart (the XDG user folder of its kind,
    // the XDG cache folder; the device backups have none).
    static std::vector<std::string> scanRoots();
    // Every regular file of at least `minBytes` below `roots` (links not followed below a root, no
    // other device entered), largest first, files of one size in walk order; a folder reached twice
    // is walked once. Empty when `cancel` is raised.
    static std::vector<LargeFileInfo> walk(const std::vector<std::string>& roots, uint64_t minBytes,
                                           const std::atomic<bool>* cancel = nullptr);
    // The threshold as used: a stored value below 0 or of 2^44 megabytes or more counts as 100.
    static int64_t usableMinSizeMB(int64_t stored);

    // What a scan runs off the main thread: walk() unless the bench gives files of its own.
    using Walker = std::function<std::vector<LargeFileInfo>(const std::vector<std::string>& roots, uint64_t minBytes,
                                                            const std::atomic<bool>* cancel)>;

    // Moves go through `files` (the freedesktop Trash of DefaultFileSystem when null); it must
    // outlive every move started.
    explicit LargeFilesModel(FileSystemProviding* files = nullptr, Walker walker = {}, QObject* parent = nullptr);
    // A walk still running is abandoned.
    ~LargeFilesModel() override;

    // --- State ---------------------------------------------------------------------------------
    const std::vector<LargeFileInfo>& files() const { return files_; }
    bool isScanning() const { return isScanning_; }
    const QString& scanProgress() const { return scanProgress_; }
    int64_t minSizeMB() const { return minSizeMB_; }
    uint64_t minBytes() const { return static_cast<uint64_t>(minSizeMB_) << 20; }
    bool hasScanned() const { return hasScanned_; }
    SortOption sortBy() const { return sortBy_; }
    const QString& searchText() const { return searchText_; }
    const std::optional<QUuid>& hoveredFile() const { return hoveredFile_; }
    const QSet<QUuid>& selectedFiles() const { return selectedFiles_; }
    uint64_t totalFound() const { return totalFound_; }
    double scanTime() const { return scanTime_; }
    bool isDeleting() const { return isDeleting_; }
    const std::optional<QString>& deleteError() const { return deleteError_; }

    // `files` matching the search, in the chosen order; worked out again only after the list, the
    // search or the order changed.
    const std::vector<LargeFileInfo>& filteredFiles() const;
    // The same as indices into `files`: what the screen's list reads, so a change of search or
    // order copies no record.
    const std::vector<size_t>& filteredOrder() const;

    void setSortBy(SortOption option);
    void setSearchText(const QString& text);
    void setHoveredFile(std::optional<QUuid> id);
    void setSelectedFiles(QSet<QUuid> ids);

    // --- Operations ----------------------------------------------------------------------------
    // A new walk with the current threshold; the list and the selection empty at once. A walk
    // still running is abandoned: only the newest one's result is applied.
    QFuture<void> scanForLargeFiles();
    // Stores the threshold; after the first scan, starts a new one.
    void chooseThreshold(int64_t megabytes);
    void toggleSelection(const LargeFileInfo& file);
    // Each does nothing while another move runs.
    QFuture<void> trashFile(const LargeFileInfo& file);
    QFuture<void> trashSelected();

signals:
    void changed();
    // A scan is about to empty the list and the selection: the last moment the results are whole.
    void scanStarting();
    // files, totalFound or what filteredFiles gives.
    void filesChanged();
    void selectionChanged();
    void hoveredFileChanged();
    // Every time a failure sets the message, also when it is the same text again.
    void deleteErrorChanged();

private:
    struct SortKeys;
    struct Walked;

    static std::shared_ptr<const SortKeys> makeSortKeys(const std::vector<LargeFileInfo>& files);
    void setFiles(std::vector<LargeFileInfo> files);
    void setSelection(QSet<QUuid> ids);
    void setDeleteError(const QString& text);
    void setDeleting(bool on);

    FileSystemProviding* fileSystem_;
    Walker walker_;
    std::vector<LargeFileInfo> files_;
    bool isScanning_ = false;
    QString scanProgress_;
    int64_t minSizeMB_ = kDefaultMinSizeMB;
    bool hasScanned_ = false;
    SortOption sortBy_ = SortOption::size;
    QString searchText_;
    std::optional<QUuid> hoveredFile_;
    QSet<QUuid> selectedFiles_;
    uint64_t totalFound_ = 0;
    double scanTime_ = 0;
    bool isDeleting_ = false;
    std::optional<QString> deleteError_;

    // Search and name keys of the last walk's files, by id.
    std::shared_ptr<const SortKeys> keys_;
    mutable std::optional<std::vector<size_t>> order_;
    mutable std::optional<std::vector<LargeFileInfo>> filtered_;
    uint64_t generation_ = 0;
    std::shared_ptr<std::atomic<bool>> walkCancel_;
};
