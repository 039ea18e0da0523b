// The dark look of everything Qt draws itself (menus, scroll bars, tool tips, dialogs), whatever
// the desktop's theme, and the application icon.
#pragma once

#include <QIcon>

namespace AppStyle {
void install();
// The application icon ("AppIcon"), drawn from its vector source at any size.
QIcon appIcon();
}
