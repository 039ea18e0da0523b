#include "kit/AppFonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

namespace AppFonts {

namespace {
// The static faces of Debian's fonts-inter package; the variable font is never loaded.
constexpr const char* kFolder = "/usr/share/fonts/opentype/inter";
constexpr const char* kFaces[] = {"Inter-Light.otf", "Inter-Regular.otf", "Inter-Medium.otf",
                                  "Inter-SemiBold.otf", "Inter-Bold.otf", "Inter-ExtraBold.otf",
                                  "Inter-Black.otf"};
}  // namespace

bool install()
{
    static const bool loaded = [] {
        int count = 0;
        for (const char* face : kFaces) {
            const QString path = QDir(QString::fromLatin1(kFolder)).filePath(QString::fromLatin1(face));
            if (QFontDatabase::addApplicationFont(path) >= 0) ++count;
        }
        return count > 0;
    }();
    if (loaded) {
        QFont f = font(13);
        QGuiApplication::setFont(f);
    }
    return loaded;
}

QFont font(double pointSize, QFont::Weight weight)
{
    QFont f(kFamily);
    // Point sizes are given in pixels at scale 1, as the screens are laid out in pixels.
    f.setPixelSize(qMax(1, qRound(pointSize)));
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

}  // namespace AppFonts
