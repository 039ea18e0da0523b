// The Similar Photos module: starts searches of the shared SimilarPhotosService, shows their
// progress, lays the groups out as cards of thumbnails, lets the user pick copies (one by one,
// "Keep Best" per group, "Keep Best Everywhere") and, after a confirmation, hands them to the
// service, which moves them into the quarantine. Keeps only view state (sensitivity, selection,
// whether the confirmation is open); the main window makes it anew on every visit.
#pragma once

#include "kit/OverlaySlot.h"
#include "similarphotos/SimilarPhotosService.h"

#include <QWidget>
#include <optional>
#include <set>

class AnimatedValue;
class HeaderStat;
class ModuleHeader;
class ProminentActionButton;
class QGraphicsOpacityEffect;
class QLabel;
class ResultToastModifier;
class ScanningPulseView;
class SegmentedPills;
class SimilarPhotosBottomBar;
class SimilarPhotosConfirmOverlay;
class SimilarPhotosEmptyView;
class SimilarPhotosResultsList;

class SimilarPhotosView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSubtitle = QStringLiteral("Finds look-alike photos — bursts, edits and re-saves — entirely on your Mac.");
    static inline const QString kScanLabel = QStringLiteral("Scan");
    static inline const QString kRescanLabel = QStringLiteral("Rescan");
    static inline const QString kScanSymbol = QStringLiteral("sparkle.magnifyingglass");
    static inline const QString kRecoverableCaption = QStringLiteral("recoverable");
    static inline const QString kCacheFormat = QStringLiteral("%1 of %2 prints reused from cache — rescans are near-instant");
    static inline const QString kCacheSymbol = QStringLiteral("bolt.fill");
    static inline const QString kMatchLabel = QStringLiteral("Match");
    static inline const QString kKeepBestEverywhereLabel = QStringLiteral("Keep Best Everywhere");
    static inline const QString kKeepBestEverywhereSymbol = QStringLiteral("wand.and.stars");
    static inline const QString kKeepBestEverywhereTooltip =
        QStringLiteral("In every group, select all copies except the best one for removal");
    static inline const QString kScanningSymbol = QStringLiteral("photo.stack");
    static inline const QString kScanningStatus = QStringLiteral("Scanning photos…");
    static inline const QString kScanningCaption = QStringLiteral("Vision runs on-device — nothing leaves your Mac");
    static inline const QString kNoticeSymbol = QStringLiteral("exclamationmark.triangle.fill");
    static constexpr int kPickerWidth = 380;

    // Over the shared service.
    explicit SimilarPhotosView(QWidget* parent = nullptr);
    // Over a given service (tests, pictures); `scanOnAppear` false keeps an empty screen from searching.
    explicit SimilarPhotosView(SimilarPhotosService& service, bool scanOnAppear = true, QWidget* parent = nullptr);
    ~SimilarPhotosView() override;

    SimilarPhotosService::Sensitivity sensitivity() const { return sensitivity_; }
    const std::set<std::string>& selectedForDeletion() const { return selection_; }
    // Sizes of the selected photos that are in a group (other selected paths add nothing).
    uint64_t selectedSize() const;
    bool isConfirmShown() const;

    // The actions of the screen's controls.
    void toggle(const std::string& path);
    void keepBest(const QUuid& groupId);
    void keepBestEverywhere();
    void clearSelection();
    void setShowConfirm(bool show);
    void pickSensitivity(SimilarPhotosService::Sensitivity sensitivity);

    enum class Content { scanning, empty, results };
    Content content() const;

    ModuleHeader* header() const { return header_; }
    QWidget* cacheLine() const { return cacheLine_; }
    QLabel* cacheText() const { return cacheText_; }
    SegmentedPills* picker() const { return picker_; }
    ProminentActionButton* keepBestEverywhereButton() const { return keepBestEverywhere_; }
    ScanningPulseView* scanningView() const { return scanning_; }
    SimilarPhotosEmptyView* emptyView() const { return empty_; }
    SimilarPhotosResultsList* resultsList() const { return list_; }
    SimilarPhotosBottomBar* bottomBar() const { return bottomBar_; }
    SimilarPhotosConfirmOverlay* confirmOverlay() const;
    ResultToastModifier* toast() const { return toast_; }
    HeaderStat* headerStat() const;

    static QColor background();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void startScan();
    void refresh();
    void groupsPublished();
    void selectionChanged();
    void confirm();
    // Fades the content that just came on show in.
    void showContent(Content content);

    SimilarPhotosService& service_;
    bool scanOnAppear_;
    SimilarPhotosService::Sensitivity sensitivity_ = SimilarPhotosService::Sensitivity::balanced;
    std::set<std::string> selection_;

    ModuleHeader* header_;
    QWidget* cacheLine_;
    QLabel* cacheText_;
    SegmentedPills* picker_;
    QGraphicsOpacityEffect* pickerFade_;
    ProminentActionButton* keepBestEverywhere_;
    ScanningPulseView* scanning_;
    SimilarPhotosEmptyView* empty_;
    QWidget* results_;
    SimilarPhotosResultsList* list_;
    SimilarPhotosBottomBar* bottomBar_;
    OverlaySlot<SimilarPhotosConfirmOverlay> confirm_;
    ResultToastModifier* toast_;
    std::optional<Content> shownContent_;
    AnimatedValue* contentPresence_;
    QGraphicsOpacityEffect* contentFade_ = nullptr;
    QWidget* fadingContent_ = nullptr;
};
