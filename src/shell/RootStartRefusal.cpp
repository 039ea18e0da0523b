#include "shell/RootStartRefusal.h"

#include "kit/AppFonts.h"
#include "shell/AppStyle.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {
// A display a dialog can be seen on: an offscreen or minimal platform shows nothing, and a dialog
// there would wait for a click that never comes.
bool hasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* value = std::getenv(variable); value && *value) {
            const char* platform = std::getenv("QT_QPA_PLATFORM");
            const std::string_view name = platform ? platform : "";
            return !name.starts_with("offscreen") && !name.starts_with("minimal");
        }
    }
    return false;
}
}  // namespace

namespace RootStartRefusal {

int refuse(const HomeOwnership::Foreign& foreign, int argc, char* argv[])
{
    const QString text = HomeOwnership::refusal(foreign);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (!hasDisplay() || !HomeOwnership::useRootsOwnHome()) return kStatus;
    QApplication app(argc, argv);
    // The app's own look, as its window would have had.
    AppStyle::install();
    AppFonts::install();
    QMessageBox box(QMessageBox::Critical, kTitle, text, QMessageBox::Ok);
    // Outside text (a folder's name) stays plain.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return kStatus;
}

}  // namespace RootStartRefusal
