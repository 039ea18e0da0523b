// cleanmode-frames: what one frame of a running Clean Mode session costs, as key=value lines.
//
//   cleanmode-frames [--scale 2] [--frames 600]
//       The keyboard-cleaning presentation at 1200×750 and 1920×1080 logical, with about 70
//       bubbles (as many as a session holds at once), the hold 40 % in, repainted FRAMES times
//       while its clock moves 1/30 s between frames (the presentation's own cap). Prints the
//       paint times' median and 95th percentile and the share of a 1/30 s frame the latter takes;
//       cpu_ms_* is the main thread's processor time for the same paints, which a busy machine
//       does not stretch. Budget: p95 under 8 ms (share at most 0.24) at both sizes. frame_* are
//       the frames as a session draws them (only where bubbles were and are, and the icon),
//       with the logical pixels each repaints.
#include "cleanmode/CleanBubble.h"
#include "cleanmode/CleaningActiveView.h"
#include "cleanmode/CleaningModeView.h"
#include "cleanmode/CleaningUnlock.h"
#include "foundation/Clock.h"
#include "kit/AppFonts.h"
#include "kit/Motion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {
// Time moves only when the benchmark says; scheduled actions never run (frames are forced).
class SteppedClock final : public Clock {
public:
    Date now() const override { return Date::fromSecondsSinceReferenceDate(800000000.0 + seconds_); }
    double monotonicSeconds() const override { return 1000.0 + seconds_; }
    ScheduledToken schedule(double, QObject*, std::function<void()>) override
    {
        return ScheduledToken(std::make_shared<std::atomic<bool>>(false));
    }
    void advance(double s) { seconds_ += s; }

private:
    double seconds_ = 0;
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double percentile(std::vector<double> ms, double p)
{
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<size_t>(p * (ms.size() - 1) + 0.5))];
}

void run(const char* name, QSize size, int frames, SteppedClock& clock)
{
    // The list a session keeps: bubbles of every age, topped up and pruned as its emitter does.
    QRandomGenerator random(24);
    std::vector<CleanBubble> bubbles;
    auto now = [&] { return clock.now().secondsSinceReferenceDate(); };
    while (bubbles.size() < 70) {
        CleanBubble b = CleanBubble::random(CleaningModeView::kBubbleScreenWidth, now(), random);
        b.startTime = now() - random.generateDouble() * b.riseDuration;
        bubbles.push_back(b);
    }
    CleaningActiveView view;
    view.resize(size);
    view.setUnlock(CleaningUnlock::from(CleaningUnlock::kSpaceKeyCode, QStringLiteral("Space"), 10));
    view.setBubbles(&bubbles);
    view.setHoldProgress(0.4, Motion::linear(0));
    view.show();
    QCoreApplication::processEvents();
    view.repaint();  // the backdrop is drawn once per size, before the timed frames

    std::vector<double> ms, cpu, frameMs, frameCpu, framePixels;
    double sinceTick = 0;
    size_t most = 0;
    for (int i = 0; i < frames; ++i) {
        clock.advance(CleaningActiveView::kFrameSeconds);
        sinceTick += CleaningActiveView::kFrameSeconds;
        if (sinceTick >= CleaningModeView::kBubbleTickSeconds) {
            sinceTick -= CleaningModeView::kBubbleTickSeconds;
            const int count = 1 + static_cast<int>(random.bounded(2u));
            for (int k = 0; k < count; ++k)
                bubbles.push_back(CleanBubble::random(CleaningModeView::kBubbleScreenWidth, now(), random));
            std::erase_if(bubbles, [&](const CleanBubble& b) { return b.hasFinished(now()); });
        }
        most = std::max(most, bubbles.size());
        // The frame as the session draws it: where bubbles were and are, and the icon.
        QElapsedTimer t;
        double cpuStart = threadCpuMs();
        t.start();
        const QRegion dirty = view.nextFrame();
        view.repaint(dirty);
        frameMs.push_back(double(t.nsecsElapsed()) / 1e6);
        frameCpu.push_back(threadCpuMs() - cpuStart);
        double pixels = 0;
        for (const QRect& r : dirty) pixels += double(r.width()) * r.height();
        framePixels.push_back(pixels);
        // The whole view at the same moment (an exposure, a resize).
        cpuStart = threadCpuMs();
        t.start();
        view.repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    std::printf("%s_frame_ms_p50=%.2f\n%s_frame_ms_p95=%.2f\n%s_frame_cpu_ms_p50=%.2f\n%s_frame_pixels_p50=%.0f\n", name,
                percentile(frameMs, 0.5), name, percentile(frameMs, 0.95), name, percentile(frameCpu, 0.5), name,
                percentile(framePixels, 0.5));
    const double p95 = percentile(ms, 0.95);
    std::printf("%s_frames=%d\n%s_bubbles_max=%zu\n%s_paint_ms_p50=%.2f\n%s_paint_ms_p95=%.2f\n%s_share_of_frame=%.3f\n",
                name, frames, name, most, name, percentile(ms, 0.5), name, p95, name,
                p95 / (1000.0 * CleaningActiveView::kFrameSeconds));
    std::printf("%s_cpu_ms_p50=%.2f\n%s_cpu_ms_p95=%.2f\n", name, percentile(cpu, 0.5), name, percentile(cpu, 0.95));
}
}  // namespace

int main(int argc, char** argv)
{
    const char* scale = "2";
    int frames = 600;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) scale = argv[++i];
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
    }
    QTemporaryDir home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_SCALE_FACTOR", scale, 1);
    ::setenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8().constData(), 1);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.*=false"));
    AppFonts::install();
    SteppedClock clock;
    Clock::setShared(&clock);
    std::printf("scale=%s\n", scale);
    run("window", QSize(1200, 750), frames, clock);
    run("fullhd", QSize(1920, 1080), frames, clock);
    Clock::setShared(nullptr);
    return 0;
}
