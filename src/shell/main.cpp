// Starts the application.
#include <QApplication>
#include <QMainWindow>
#include <clocale>

#include "foundation/AppSettings.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Qt adopts the user's locale for the C library; number texts must not depend on it.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Reradaz"));
    AppFonts::install();
    AppSettings::shared();

    QMainWindow window;
    window.setWindowTitle(QString());
    window.setMinimumSize(1000, 650);
    window.resize(1200, 750);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.06f, 0.06f, 0.1f));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.show();
    return app.exec();
}
