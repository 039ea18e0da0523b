#include "shell/ModuleScreens.h"

#include "cleanmode/CleaningModeView.h"
#include "dashboard/DashboardView.h"
#include "devcleanup/DevCleanupView.h"
#include "duplicates/DuplicateView.h"
#include "foundation/AppSettings.h"
#include "foundation/CleanupHistory.h"
#include "healthcheck/HealthCheckView.h"
#include "healthcheck/HealthScoreService.h"
#include "largefiles/LargeFilesView.h"
#include "maintenance/MaintenanceView.h"
#include "privacy/PrivacyView.h"
#include "quarantine/QuarantineView.h"
#include "scanner/ScannerContentView.h"
#include "settings/SettingsView.h"
#include "shell/MainView.h"
#include "similarphotos/SimilarPhotosView.h"
#include "smartclean/CleanerView.h"
#include "snapshots/SnapshotView.h"
#include "startup/StartupItemsService.h"
#include "startup/StartupItemsView.h"
#include "uninstaller/AppUninstallerView.h"

#include <QPointer>

namespace ModuleScreens {

QWidget* create(AppMode mode, MainView& mainView)
{
    // A tap on the dashboard or a health tip selects the module as the sidebar does, once the click
    // has returned: the switch destroys the screen that was clicked.
    const QPointer<MainView> view(&mainView);
    auto select = [view](AppMode m) {
        QMetaObject::invokeMethod(view, [view, m] { if (view) view->setAppMode(m, true); }, Qt::QueuedConnection);
    };
    switch (mode.value()) {
    case AppMode::settings: return new SettingsView;
    case AppMode::dashboard:
        return new DashboardView(AppSettings::shared(), HealthScoreService::shared(), select, CleanupHistory());
    case AppMode::quarantine: return new QuarantineView;
    case AppMode::scanner: return new ScannerContentView(mainView.viewModel());
    case AppMode::uninstaller: return new AppUninstallerView;
    case AppMode::privacy: return new PrivacyView;
    case AppMode::maintenance: return new MaintenanceView;
    case AppMode::devCleanup: return new DevCleanupView;
    case AppMode::similarPhotos: return new SimilarPhotosView;
    case AppMode::snapshots: return new SnapshotView(mainView.viewModel().snapshotService());
    case AppMode::startupItems: return new StartupItemsView(StartupItemsService::shared());
    case AppMode::cleaner: return new CleanerView;
    case AppMode::duplicates: return new DuplicateView;
    case AppMode::largeFiles: return new LargeFilesView;
    case AppMode::healthCheck: return new HealthCheckView(HealthScoreService::shared(), select);
    case AppMode::cleaningMode: return new CleaningModeView;
    }
    // An AppMode holds one of its cases, each listed above (the compiler names a missing one).
    Q_UNREACHABLE();
    return nullptr;
}

}  // namespace ModuleScreens
