// The start screen: the health card, the health check's recommendations (only while it has any),
// the storage card, the quick actions, the folder card and the cleanup history, in one scrolling
// column. It paints at once from what the services hold and asks the disk-health service for fresh
// figures each time it comes on screen (the service's cache decides whether that costs anything).
// Every tap either starts work in another service or selects another module through
// `selectedMode`. Made by the main window's module switch afresh each time the dashboard is chosen.
#pragma once

#include "foundation/AppMode.h"
#include "foundation/CleanupHistory.h"

#include <QWidget>
#include <functional>

class AppSettings;
class DashboardCleanupSection;
class DashboardFolderSection;
class DashboardHealthSection;
class DashboardQuickActionsSection;
class DashboardRecommendationsSection;
class DashboardStorageSection;
class DiskHealthService;
class HealthScoreService;
class QScrollArea;

class DashboardView : public QWidget {
    Q_OBJECT
public:
    // `selectedMode` is the module switch's setter: the dashboard only ever writes it.
    DashboardView(AppSettings& settings, HealthScoreService& healthScore, std::function<void(AppMode)> selectedMode,
                  CleanupHistory cleanupHistory, QWidget* parent = nullptr);

    DiskHealthService& diskHealth() const { return diskHealth_; }
    QScrollArea* scrollArea() const { return scroll_; }
    DashboardHealthSection* healthSection() const { return health_; }
    DashboardRecommendationsSection* recommendationsSection() const { return recommendations_; }
    DashboardStorageSection* storageSection() const { return storage_; }
    DashboardQuickActionsSection* quickActionsSection() const { return quickActions_; }
    DashboardFolderSection* folderSection() const { return folders_; }
    DashboardCleanupSection* cleanupSection() const { return cleanup_; }

protected:
    void showEvent(QShowEvent*) override;

private:
    DiskHealthService& diskHealth_;
    QScrollArea* scroll_;
    DashboardHealthSection* health_;
    DashboardRecommendationsSection* recommendations_;
    DashboardStorageSection* storage_;
    DashboardQuickActionsSection* quickActions_;
    DashboardFolderSection* folders_;
    DashboardCleanupSection* cleanup_;
};
