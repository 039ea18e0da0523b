// The card over the Smart Clean screen that confirms a cleanup: how many items and bytes, a warning
// when selected files belong to running applications, and three ways out: into the quarantine, for
// good, or cancel. A cleanup choice closes the card, notes the selected bytes per kind, runs the
// engine's road, hands the result to the screen and saves the cleanup record. The screen creates
// the card while its confirmation flag is set and lends it its state through Bindings. Main thread.
#pragma once

#include "kit/ModalCardOverlay.h"
#include "platform/RunningApps.h"
#include "smartclean/CleanerService.h"

#include <QStringList>
#include <map>
#include <optional>
#include <vector>

class CleanerConfirmDialog : public ModalCardOverlay {
    Q_OBJECT
public:
    static inline const QString kBadgeSymbol = QStringLiteral("shield.lefthalf.filled.badge.checkmark");
    static inline const QString kTitleFormat = QStringLiteral("Clean %1 Items");
    static inline const QString kSubtitleFormat = QStringLiteral("%1 will be freed");
    static inline const QString kWarningFormat =
        QStringLiteral("Some selected files belong to running apps: %1. Quit them first for a complete cleanup.");
    static inline const QString kTip = QStringLiteral("Tip: make sure you have a current Time Machine backup first");
    static inline const QString kQuarantineLabel = QStringLiteral("Move to Quarantine");
    static inline const QString kPeriodFormat = QStringLiteral("%1 days to restore before permanent deletion");
    static inline const QString kPeriodOneDay = QStringLiteral("1 day to restore before permanent deletion");
    static inline const QString kDeleteLabel = QStringLiteral("Delete Permanently");
    static inline const QString kCancelLabel = QStringLiteral("Cancel");
    static inline const QString kDockerIdentifier = QStringLiteral("com.docker.docker");
    // What the end of the process names when a cleanup's record holds it past its limit.
    static inline const QString kRecordWorkName = QStringLiteral("Smart Clean cleanup record");
    static constexpr double kCardWidth = 320;

    enum class Road { quarantine, permanent };
    // Bytes selected per kind just before a cleanup, keyed by the kind's raw value.
    using Snapshot = std::map<QString, uint64_t>;
    // What a cleanup returned, and which road it took.
    struct Outcome {
        CleanerService::CleanResult result;
        Road road = Road::quarantine;
    };
    // The screen's state the card writes. Each does nothing once the screen has gone, so a cleanup
    // that outlives the screen still records itself.
    struct Bindings {
        std::function<void(bool)> setShowConfirmation;
        std::function<void(std::optional<Outcome>)> setCleanResult;
        std::function<void(bool)> setShowResult;
        std::function<void(std::optional<Snapshot>)> setPreCleanSnapshot;
    };

    // A browser's cache folder in lower case, and the running browser that writes it.
    struct BrowserCache {
        QString folder;
        QString identifier;
    };
    // The browsers' cache folders where `places` has them (CleanerPlaces::browserFolders).
    static std::vector<BrowserCache> browserCaches(const CleanerPlaces& places);

    // The selected bytes of every kind with something selected, by the items' own flags, each byte
    // once, under the first category (in list order) whose selection takes it.
    static Snapshot snapshotOf(const std::vector<CleanerCategoryPtr>& categories);
    // The names of the running applications whose files are among `lowerPaths` (selected paths in
    // lower case): a path holds the identifier, or is a browser's cache folder of `caches` or lies
    // below it. Sorted, each once. `ownIdentifier` (lower case) is this program's.
    static QStringList affectedApps(const std::vector<QString>& lowerPaths, const std::vector<BrowserCache>& caches,
                                    const std::vector<RunningApps::Entry>& running,
                                    const std::optional<QString>& ownIdentifier);
    // This program's identifier: its desktop-file name in lower case, when it has one.
    static std::optional<QString> ownIdentifier();
    static QString periodText(int64_t days);
    QString title() const;
    QString subtitle() const;
    QString warningText() const;

    CleanerConfirmDialog(CleanerService& engine, Bindings bindings, QWidget* parent = nullptr);

    // Writes the snapshot of the selection into the screen's state and returns it.
    Snapshot capturePreCleanSnapshot();
    // Asks which running applications hold selected files; with nothing selected, nothing is asked.
    QStringList detectRunningAffectedApps() const;
    const QStringList& runningAffectedApps() const { return runningAffectedApps_; }
    // The cleanup along a road: close, snapshot, clean, then result, show, record.
    void confirm(Road road);
    void cancel();

    QRectF cardRect() const override;
    QRectF confirmButtonRect() const override;
    QRectF cancelButtonRect() const override;
    QRectF alternateButtonRect() const override;
    QRectF warningRect() const;

signals:
    // The check of running applications has answered (the warning shows from then on).
    void runningAppsChecked();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Layout;
    Layout layout() const;
    std::vector<QString> selectedPathsLowered() const;
    std::vector<BrowserCache> browserCachesOfScan() const;
    void startRunningAppsCheck();

    CleanerService& engine_;
    Bindings bindings_;
    QStringList runningAffectedApps_;
};
