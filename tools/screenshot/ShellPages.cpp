// Pages of the application shell.
#include "ScreenshotPages.h"

#include "shell/MainView.h"
#include "shell/MainWindow.h"

SCREENSHOT_PAGE("main-window", "The main window on its first module", MainWindow::kDefaultSize, [] {
    auto* window = new MainWindow;
    window->setContent(new MainView);
    return window;
});
