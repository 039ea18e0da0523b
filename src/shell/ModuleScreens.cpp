#include "shell/ModuleScreens.h"

#include "quarantine/QuarantineView.h"
#include "scanner/ScannerContentView.h"
#include "shell/MainView.h"
#include "shell/ModulePlaceholderView.h"
#include "uninstaller/AppUninstallerView.h"

namespace ModuleScreens {

QWidget* create(AppMode mode, MainView& mainView)
{
    switch (mode.value()) {
    case AppMode::quarantine: return new QuarantineView;
    case AppMode::scanner: return new ScannerContentView(mainView.viewModel());
    case AppMode::uninstaller: return new AppUninstallerView;
    default: return new ModulePlaceholderView(mode);
    }
}

}  // namespace ModuleScreens
