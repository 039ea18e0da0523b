// screenshot: renders a named page of the program offscreen to a PNG, so anyone can look at what
// the code draws (a development tool; not part of the application).
//
//   build/tools/screenshot/screenshot --list
//   build/tools/screenshot/screenshot --page kit-buttons --scale 2 --out /tmp/kit-buttons.png
//
// Adding a page: in a source file of this folder (a new one for a new area, listed in
// CMakeLists.txt here), write
//
//   SCREENSHOT_PAGE("quarantine", "The quarantine screen with three items", QSize(1000, 700), [] {
//       return new QuarantineView(...);   // build the widget with the state to show
//   });
//
// The page's widget is shown on the window background at the given logical size (an empty size
// uses its size hint), with animations landing at once, then painted at the chosen scale.
// Widgets with endless motion offer freezeAt(seconds) to show a chosen moment.
#include "ScreenshotPages.h"

#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "shell/AppStyle.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {
// The main window's background.
QColor windowBackground() { return QColor::fromRgbF(0.06f, 0.06f, 0.1f); }
}  // namespace

// The scale must be known before the application exists: pictures are taken the way the window
// system would show the widget (QWidget::grab at that scale factor), not through render(), whose
// output at ratio 2 misplaces widgets with graphics effects.
QByteArray scaleArgument(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--scale") == 0) return QByteArray(argv[i + 1]);
    return QByteArrayLiteral("2");
}

int main(int argc, char* argv[])
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_SCALE_FACTOR", scaleArgument(argc, argv).constData(), 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a page offscreen to a PNG file."));
    parser.addHelpOption();
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the pages."));
    const QCommandLineOption page(QStringLiteral("page"), QStringLiteral("Page to render."), QStringLiteral("name"));
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("Device pixel ratio (1 or 2)."),
                                   QStringLiteral("ratio"), QStringLiteral("2"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file to write."), QStringLiteral("file"));
    parser.addOptions({list, page, scale, out});
    parser.process(app);

    if (parser.isSet(list)) {
        for (const ScreenshotPage& p : ScreenshotPages::all())
            std::printf("%-24s %s\n", qPrintable(p.name), qPrintable(p.description));
        return 0;
    }
    const ScreenshotPage* chosen = ScreenshotPages::find(parser.value(page));
    if (!chosen || !parser.isSet(out)) {
        std::fprintf(stderr, "usage: screenshot --page NAME --out FILE.png [--scale 1|2]; --list shows the pages\n");
        return 2;
    }
    const double ratio = parser.value(scale).toDouble();
    if (ratio != 1.0 && ratio != 2.0) {
        std::fprintf(stderr, "scale must be 1 or 2\n");
        return 2;
    }

    // The application's own font and look, as main() installs them.
    AppFonts::install();
    AppStyle::install();
    AnimatedValue::setAnimationsEnabled(false);

    QWidget* widget = chosen->make();
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, windowBackground());
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
    widget->resize(chosen->size.isEmpty() ? widget->sizeHint() : chosen->size);
    widget->show();
    QApplication::processEvents();
    QApplication::processEvents();

    const QPixmap picture = widget->grab();
    if (picture.devicePixelRatio() != ratio)
        std::fprintf(stderr, "warning: picture taken at ratio %g\n", picture.devicePixelRatio());
    if (!picture.save(parser.value(out), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(out)));
        return 1;
    }
    delete widget;
    return 0;
}
