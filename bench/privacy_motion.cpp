// privacy-motion: what one frame of the privacy list costs while its rows move, as key=value lines.
//
//   privacy-motion [FRAMES]
//       The list's column, 980 by 722 logical, with seven trace rows, drawn FRAMES times (300) into
//       a picture at pixel ratio 2 at rest, then while two rows rise in, one sinks away as a picture and one eases into its
//       selection, each frame a little further into the motions. Prints the paint times' median and
//       95th percentile and the share of a 1/60 s frame the latter takes. Budget: the moving frames'
//       p95 within a 1/60 s frame (share under 1), the motions adding at most a few milliseconds to
//       the frame at rest.
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/SlideFade.h"
#include "privacy/PrivacyTraceRow.h"
#include "privacy/PrivacyView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {
double percentile(std::vector<double> ms, double p)
{
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<size_t>(p * (ms.size() - 1) + 0.5))];
}

PrivacyService::PrivacyItem trace(int i)
{
    PrivacyService::PrivacyItem item;
    item.id = QUuid::createUuid();
    item.title = QStringLiteral("Browser %1 — Cookies").arg(i);
    item.subtitle = QStringLiteral("Website cookies and session tokens.");
    item.icon = QStringLiteral("circle.grid.2x2.fill");
    item.color = PrivacyService::PrivacyItem::Color::orange;
    item.size = 1'000'000ull * (i + 1);
    if (i % 2) item.warning = QStringLiteral("You will be signed out of most websites");
    return item;
}

void report(const char* name, const std::vector<double>& ms)
{
    const double p95 = percentile(ms, 0.95);
    std::printf("%s_frames=%zu\n%s_paint_ms_p50=%.2f\n%s_paint_ms_p95=%.2f\n%s_share_of_frame=%.3f\n", name, ms.size(),
                name, percentile(ms, 0.5), name, p95, name, p95 / (1000.0 / 60.0));
}
}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.*=false"));
    AppFonts::install();
    AnimatedValue::setAnimationsEnabled(true);

    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setSpacing(14);
    std::vector<PrivacyTraceRow*> rows;
    for (int i = 0; i < 7; ++i) {
        rows.push_back(new PrivacyTraceRow(trace(i)));
        layout->addWidget(rows.back());
    }
    layout->addStretch(1);
    column.resize(980, 722);
    column.show();
    QCoreApplication::processEvents();

    QImage picture(column.size() * 2, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(2);
    auto paint = [&column, &picture](int count, const std::function<void(int)>& step) {
        std::vector<double> ms;
        for (int i = 0; i < count; ++i) {
            step(i);
            QElapsedTimer t;
            t.start();
            picture.fill(Qt::black);
            column.render(&picture);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        return ms;
    };
    report("rest", paint(frames, [](int) {}));

    // Moving: two rows rising, one leaving as a picture, one easing into its selection; each
    // frame a step further, never past the first 0.3 s so nothing comes to rest.
    PrivacyService::PrivacyItem chosen = trace(3);
    chosen.id = rows[3]->itemId();
    chosen.isSelected = true;
    rows[3]->setItem(chosen);
    std::vector<SlideFadeEffect*> rising = {SlideFadeEffect::enter(rows[1], PrivacyView::rowsMotion(), rows[1]->height()),
                                            SlideFadeEffect::enter(rows[5], PrivacyView::rowsMotion(), rows[5]->height())};
    QPointer<LeavingPicture> sinking = LeavingPicture::leave(rows[6], PrivacyView::rowsMotion(), rows[6]->height());
    rows[6]->hide();
    report("moving", paint(frames, [&, frames](int i) {
        const double t = 0.3 * i / frames;
        for (SlideFadeEffect* effect : rising) effect->seek(t);
        if (sinking) sinking->seek(t);
        rows[3]->seekSelection(t / 2);
    }));
    return 0;
}
