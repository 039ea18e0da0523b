// The engine of Similar Photos: walks the picture folders, obtains a feature print per picture
// (from FeaturePrintCache when still valid), groups pictures within a distance of a group's first
// member, orders each group best photo first and the groups by the space their copies take, and
// moves chosen copies into the quarantine. One shared instance for the life of the process (its
// results outlive the screen); tests and the bench build their own over a store and a printer of
// their choosing. Published state changes on the main thread only.
#pragma once

#include "platform/FeaturePrinter.h"
#include "similarphotos/SimilarPhoto.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QuarantineService;

class SimilarPhotosService : public QObject {
    Q_OBJECT
public:
    enum class Sensitivity { strict, balanced, loose };
    static QString rawValue(Sensitivity sensitivity);
    static std::optional<Sensitivity> sensitivityFromRawValue(const QString& text);
    static float threshold(Sensitivity sensitivity);
    static const std::array<Sensitivity, 3>& allSensitivities();

    static inline const QString kTitle = QStringLiteral("Similar Photos");  // activity and quarantine category
    static inline const QString kFindingText = QStringLiteral("Finding images…");
    static inline const QString kAnalyzingFormat = QStringLiteral("Analyzing %1 images with Vision…");
    static inline const QString kProgressFormat = QStringLiteral("Analyzing images… %1/%2");
    static inline const QString kNotMovedFormat = QStringLiteral("%1 photos could not be moved to Quarantine");
    // What the end of the process names when a removal holds it past its limit.
    static inline const QString kRemovalWorkName = QStringLiteral("Similar Photos removal");
    static constexpr uint64_t kMinFileSize = 51200;
    static constexpr int64_t kProgressStep = 25;
    // The ten extensions that count as pictures, lower-case.
    static const std::set<std::string>& imageExtensions();

    // Over QuarantineService::shared() and our own image descriptor.
    static SimilarPhotosService& shared();
    // `printThreads` 0 means one per core.
    SimilarPhotosService(QuarantineService& quarantine, std::shared_ptr<const FeaturePrinter> printer, int printThreads = 0);
    ~SimilarPhotosService() override;

    // Published state.
    const std::vector<SimilarPhotoGroup>& groups() const { return groups_; }
    bool isScanning() const { return scanning_; }
    const QString& scanProgress() const { return scanProgress_; }
    uint64_t totalWasted() const { return totalWasted_; }
    double scanTime() const { return scanTime_; }
    int64_t lastScanReused() const { return lastScanReused_; }
    int64_t lastScanAnalyzed() const { return lastScanAnalyzed_; }
    // After a removal, why some of the handed paths are still in place; absent otherwise.
    const std::optional<QString>& removalNotice() const { return removalNotice_; }

    // Starts a scan of `roots` (absent: the default picture folders) unless one runs. The results
    // appear later through the published state.
    void scan(Sensitivity sensitivity, std::optional<std::vector<std::string>> roots = std::nullopt);
    void scan(float threshold, std::optional<std::vector<std::string>> roots = std::nullopt);
    // Moves the given photos into the quarantine and takes what moved out of the groups. Paths that
    // are a group's best photo or in no group are left out, so no picture loses its last copy.
    // Finishes once the groups are published.
    QFuture<void> deleteSelected(std::set<std::string> paths);

    // ~/Pictures, ~/Downloads, ~/Desktop and ~/Documents, each followed by its Linux counterpart
    // (LinuxPlaces); a folder named twice is walked once.
    static std::vector<std::string> defaultScanPaths();
    // The candidate pictures below `roots` in walk order (pixel counts not yet read).
    static std::vector<SimilarPhoto> enumerateImages(const std::vector<std::string>& roots, const QStringList& excluded,
                                                     uint64_t minSize, const std::atomic<bool>* stop = nullptr);

    struct Grouping {
        std::vector<SimilarPhotoGroup> groups;  // formation order, each best first
        int64_t reused = 0;
    };
    // Reads each photo's pixel count and print (in parallel), then puts each photo into the first
    // group whose leader is within `threshold`, or starts a group. `progress(done, total)` runs
    // on the workers at every 25th photo and the last one.
    static Grouping groupBySimilarity(std::vector<SimilarPhoto> photos, float threshold, const FeaturePrinter& printer,
                                      const std::function<void(int64_t, int64_t)>& progress, int threads,
                                      const std::atomic<bool>* stop = nullptr);
    // Larger pixel count first, then larger size, then newer; otherwise walk order.
    static void orderBestFirst(std::vector<SimilarPhoto>& photos);

signals:
    void changed();
    // A scan published its results, or a removal its new groups (not when a scan starts).
    void groupsPublished();

private:
    // Ends a running scan without publishing it; the service takes no scan after this.
    void stopScanning();
    void publish(std::vector<SimilarPhotoGroup> groups, double elapsed, int64_t reused, int64_t analyzed);
    void setProgress(const QString& text);
    void recomputeTotal();

    QuarantineService& quarantine_;
    std::shared_ptr<const FeaturePrinter> printer_;
    int printThreads_;

    std::vector<SimilarPhotoGroup> groups_;
    bool scanning_ = false;
    QString scanProgress_;
    uint64_t totalWasted_ = 0;
    double scanTime_ = 0;
    int64_t lastScanReused_ = 0;
    int64_t lastScanAnalyzed_ = 0;
    std::optional<QString> removalNotice_;

    // Set when the service goes away, so a running scan stops early and publishes nothing.
    std::atomic<bool> stop_{false};
    std::thread scanThread_;
};
