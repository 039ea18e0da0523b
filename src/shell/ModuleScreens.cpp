#include "shell/ModuleScreens.h"

#include "quarantine/QuarantineView.h"
#include "shell/MainView.h"
#include "shell/ModulePlaceholderView.h"

namespace ModuleScreens {

QWidget* create(AppMode mode, MainView& mainView)
{
    switch (mode.value()) {
    case AppMode::quarantine: return new QuarantineView;
    default: return new ModulePlaceholderView(mode);
    }
}

}  // namespace ModuleScreens
