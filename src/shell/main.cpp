// Starts the application.
#include "shell/MainWindow.h"
#include "shell/TarnbyApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TarnbyApp::prepareProcess();

    TarnbyApp tarnby;
    tarnby.window().show();
    return app.exec();
}
