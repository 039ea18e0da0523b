#include "shell/ModuleScreens.h"

#include "shell/MainView.h"
#include "shell/ModulePlaceholderView.h"

namespace ModuleScreens {

QWidget* create(AppMode mode, MainView& mainView)
{
    switch (mode.value()) {
    default: return new ModulePlaceholderView(mode);
    }
}

}  // namespace ModuleScreens
