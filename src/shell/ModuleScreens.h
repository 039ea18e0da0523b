// Builds the screen of a module for the main window's module switch; each module's screen is made
// here with the shared service it works with.
#pragma once

#include "foundation/AppMode.h"

class QWidget;
class MainView;

namespace ModuleScreens {
QWidget* create(AppMode mode, MainView& mainView);
}
