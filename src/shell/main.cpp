// Starts the application.
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "shell/AppStyle.h"
#include "shell/MainWindow.h"
#include "shell/TarnbyApp.h"

#include <QApplication>
#include <clocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Qt adopts the user's locale for the C library; number texts must not depend on it.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Reradaz"));
    QApplication::setApplicationDisplayName(QStringLiteral("Mirel's Reradaz"));
    QApplication::setDesktopFileName(QStringLiteral("reradaz"));
    AppStyle::install();
    AppFonts::install();
    // Qt's animation clock wakes the thread only as often as the motions on show need.
    AnimatedValue::paceAnimationClock(true);

    TarnbyApp tarnby;
    tarnby.window().show();
    return app.exec();
}
