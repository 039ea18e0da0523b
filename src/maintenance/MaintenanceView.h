// The screen of the Maintenance module: one card per maintenance task with its busy state and the
// outcome of its last run, a run button per card and "Run All" in the header. It only reads the
// shared service and calls run(); the Run All sequence runs on if the screen goes away. The main
// window creates it each time the module is shown.
#pragma once

#include "maintenance/MaintenanceService.h"

#include <QWidget>
#include <map>

class ModuleHeader;
class TaskCard;

class MaintenanceView : public QWidget {
    Q_OBJECT
public:
    struct Presentation {
        QString title;
        QString description;
        QString symbol;
        QColor tint;
        bool needsAdministrator;
    };
    static Presentation presentation(MaintenanceService::MaintenanceTaskKind kind);

    static inline const QString kTitle = QStringLiteral("Maintenance");
    static inline const QString kSubtitle =
        QStringLiteral("Fix common macOS slowdowns and glitches by rebuilding system databases and caches.");
    static inline const QString kRunAllLabel = QStringLiteral("Run All");
    static inline const QString kRunLabel = QStringLiteral("Run");
    static inline const QString kRunningLabel = QStringLiteral("Running…");
    static inline const QString kKeyHelp = QStringLiteral("Requires administrator password");
    static inline const QString kFooter = QStringLiteral(
        "These are standard macOS operations — the system rebuilds everything automatically. Tasks marked with a key "
        "ask for your administrator password.");
    static constexpr int kFailureLines = 2;

    explicit MaintenanceView(MaintenanceService& service = MaintenanceService::shared(), QWidget* parent = nullptr);

    bool isRunningAll() const { return isRunningAll_; }
    ModuleHeader* header() const { return header_; }
    TaskCard* card(MaintenanceService::MaintenanceTaskKind kind) const { return cards_.at(kind); }
    // The header's "Run All": every kind in order, each awaited, failures going on to the next.
    void runAll();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void setRunningAll(bool running);

    MaintenanceService& service_;
    bool isRunningAll_ = false;
    ModuleHeader* header_;
    std::map<MaintenanceService::MaintenanceTaskKind, TaskCard*> cards_;
};
