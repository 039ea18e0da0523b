#include "shell/ModuleScreens.h"

#include "quarantine/QuarantineView.h"
#include "scanner/ScannerContentView.h"
#include "shell/MainView.h"
#include "shell/ModulePlaceholderView.h"

namespace ModuleScreens {

QWidget* create(AppMode mode, MainView& mainView)
{
    switch (mode.value()) {
    case AppMode::quarantine: return new QuarantineView;
    case AppMode::scanner: return new ScannerContentView(mainView.viewModel());
    default: return new ModulePlaceholderView(mode);
    }
}

}  // namespace ModuleScreens
