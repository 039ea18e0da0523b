// The screen of the Dev Cleanup module: a card per developer tool the service has found, with what
// it could give back, a clean button and the result of its last clean; the header offers a
// detection pass and, once tools are found, their count and "Clean All". A placeholder shows while
// the first pass finds nothing yet, an empty state when nothing is found. Detects on every showing.
// The main window creates it each time the module is shown.
#pragma once

#include "devcleanup/DevCleanupService.h"

#include <QWidget>
#include <map>

class CapsuleActionButton;
class CardScrollArea;
class HeaderStat;
class ModuleHeader;
class ScanningPulseView;
class TaskCard;

class DevCleanupView : public QWidget {
    Q_OBJECT
public:
    struct Presentation {
        QString title;
        QString symbol;
        QColor tint;
        QString description;
    };
    static Presentation presentation(DevCleanupService::Kind kind);

    static inline const QString kTitle = QStringLiteral("Dev Cleanup");
    static inline const QString kSubtitle =
        QStringLiteral("Reclaim space from developer tools using their official cleanup commands.");
    static inline const QString kScanLabel = QStringLiteral("Scan");
    static inline const QString kRescanLabel = QStringLiteral("Rescan");
    static inline const QString kToolsCaption = QStringLiteral("tools detected");
    static inline const QString kCleanAllLabel = QStringLiteral("Clean All");
    static inline const QString kCleanLabel = QStringLiteral("Clean");
    static inline const QString kCleaningLabel = QStringLiteral("Cleaning…");
    static inline const QString kDetectingStatus = QStringLiteral("Detecting developer tools…");
    static inline const QString kDetectingCaption = QStringLiteral("Docker, Homebrew, npm, Xcode simulators");
    static inline const QString kEmptyTitle = QStringLiteral("No developer tools detected");
    static inline const QString kEmptyMessage =
        QStringLiteral("Docker, Homebrew, npm and Xcode simulators appear here when installed.");
    static inline const QString kFooter = QStringLiteral(
        "Each tool cleans itself with its own command — safer than deleting data folders, and Docker volumes / "
        "installed packages are never touched.");
    static constexpr int kResultLines = 3;

    enum class Body { detecting, empty, list };

    explicit DevCleanupView(DevCleanupService& service = DevCleanupService::shared(), QWidget* parent = nullptr);

    Body body() const { return body_; }
    bool isCleaningAll() const { return isCleaningAll_; }
    ModuleHeader* header() const { return header_; }
    HeaderStat* toolCount() const { return count_; }
    CapsuleActionButton* cleanAllButton() const { return cleanAll_; }
    // Null for a tool that has no card (not installed).
    TaskCard* card(DevCleanupService::Kind kind) const;
    // The installed tools' kinds, in list order.
    std::vector<DevCleanupService::Kind> installedKinds() const;
    // The header's "Clean All": the tools installed now, in order, each clean awaited.
    void cleanAll();
    // Widgets of the three bodies (for pictures and tests).
    ScanningPulseView* placeholder() const { return placeholder_; }
    QWidget* emptyState() const { return empty_; }
    CardScrollArea* list() const { return list_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void refresh();
    void setCleaningAll(bool cleaning);
    QWidget* bodyWidget(Body body) const;
    void showCard(TaskCard* card, bool show, bool animated);

    DevCleanupService& service_;
    bool isCleaningAll_ = false;
    Body body_ = Body::empty;
    bool firstRefresh_ = true;
    size_t installedCount_ = 0;
    ModuleHeader* header_;
    QWidget* accessory_ = nullptr;
    HeaderStat* count_ = nullptr;
    CapsuleActionButton* cleanAll_ = nullptr;
    ScanningPulseView* placeholder_;
    QWidget* empty_;
    CardScrollArea* list_;
    std::map<DevCleanupService::Kind, TaskCard*> cards_;
};
