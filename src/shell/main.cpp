// Starts the application.
#include "foundation/AppLifetime.h"
#include "shell/MainWindow.h"
#include "shell/TarnbyApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TarnbyApp::prepareProcess();

    int code = 0;
    {
        TarnbyApp tarnby;
        tarnby.window().show();
        code = app.exec();
    }
    // The window is gone at once; batches finish or stop between two files, then the services go.
    AppLifetime::finish();
    return code;
}
