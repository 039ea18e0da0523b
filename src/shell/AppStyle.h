// The dark look of everything Qt draws itself (menus, scroll bars, tool tips, dialogs), whatever
// the desktop's theme, and the application icon.
#pragma once

namespace AppStyle {
void install();
}
