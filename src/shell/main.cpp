// Starts the application, or hands over to the one already running over this home.
#include "foundation/AppLifetime.h"
#include "platform/HomeOwnership.h"
#include "platform/RunningInstance.h"
#include "shell/MainWindow.h"
#include "shell/RootStartRefusal.h"
#include "shell/TarnbyApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // First of all: a start as root over another user's home writes nothing there, not even a lock.
    if (const auto foreign = HomeOwnership::rootOverAnotherHome()) return RootStartRefusal::refuse(*foreign, argc, argv);
    QApplication app(argc, argv);
    // Before any window or service: a second start only asks the running app to come forward.
    RunningInstance instance;
    if (instance.start() == RunningInstance::Start::handedOver) return 0;
    // From here on a shutdown, Ctrl+C or a closed terminal ends the run as its Quit does.
    AppLifetime::quitOnSignals();
    TarnbyApp::prepareProcess();

    int code = 0;
    {
        TarnbyApp tarnby;
        tarnby.follow(instance);
        tarnby.window().show();
        code = app.exec();
    }
    // The window is gone at once; batches finish or stop between two files, then the services go
    // and the process ends without static destruction (AppLifetime.h).
    AppLifetime::end(code);
}
