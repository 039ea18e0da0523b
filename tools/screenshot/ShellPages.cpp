// Pages of the application shell.
#include "ScreenshotPages.h"

#include "scan/ScanViewModel.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/Sidebar.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

// Returned without being shown, resized or given events, so the view appears as it is first built.
SCREENSHOT_PAGE("main-window", "The main window on its first module", MainWindow::kDefaultSize, [] {
    auto* window = new MainWindow;
    window->setContent(new MainView);
    return window;
});

SCREENSHOT_PAGE("main-window-scanned", "The main window after a completed scan of the selected volume's "
                "folder given by SCREENSHOT_SCAN_PATH (default: /usr/share)", MainWindow::kDefaultSize, [] {
    auto* window = new MainWindow;
    auto* view = new MainView;
    window->setContent(view);
    // Uses the SCREENSHOT_SCAN_PATH variable when it is set, otherwise /usr/share.
    const QByteArray path = qEnvironmentVariableIsSet("SCREENSHOT_SCAN_PATH") ? qgetenv("SCREENSHOT_SCAN_PATH")
                                                                               : QByteArray("/usr/share");
    view->viewModel().startScan(path.toStdString());
    QElapsedTimer timer;
    timer.start();
    // Waits for the scan to complete for at most 60,000 ms. It processes events in 20 ms batches
    // with 5 ms sleeps between them. After a timeout, the page shows whatever state the scan has
    // reached.
    while (view->viewModel().scanState() != ScanViewModel::ScanState::completed && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Show the volumes and the scan cards, which sit below the navigation.
    window->resize(MainWindow::kDefaultSize);
    window->show();
    QCoreApplication::processEvents();
    // Scrolls the first scroll area found in the sidebar to its maximum. If the sidebar has no
    // scroll area, it is left as it is.
    if (auto* scroll = view->sidebar()->findChild<QScrollArea*>())
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    return window;
});
