/*
 * Shows a running scan's figures and its Pause/Resume and Stop buttons. Each
 * ScanViewModel::changed rebuilds the whole item list and resets the pause button's symbol,
 * caption and visibility. The buttons only call the view model, and their state comes back through
 * the next refresh.
 */
#include "scanner/LiveStatsBar.h"

#include "foundation/ByteFormatter.h"
#include "foundation/Clock.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "scan/ScanViewModel.h"
#include "scanner/StatsBarStyle.h"
#include "scanner/StatsFigures.h"

#include <QHBoxLayout>
#include <cmath>

LiveStatsBar::LiveStatsBar(ScanViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel)
{
    figures_ = new StatsFigures(this);
    QHBoxLayout* row = StatsBarStyle::row(*this, figures_);
    pause_ = new PlainSymbolButton(QStringLiteral("pause.fill"), QString::fromLatin1(kPause),
                                   StatsBarStyle::buttonLook(ColorPalette::accent()),
                                   [this] { viewModel_.setPaused(!viewModel_.isPaused()); }, this);
    stop_ = new PlainSymbolButton(QStringLiteral("stop.fill"), QString::fromLatin1(kStop),
                                  StatsBarStyle::buttonLook(ColorPalette::danger()), [this] { viewModel_.stopScan(); }, this);
    row->addWidget(pause_);
    row->addWidget(stop_);
    connect(&viewModel_, &ScanViewModel::changed, this, &LiveStatsBar::refresh);
    refresh();
}

QString LiveStatsBar::rateText(int64_t filesScanned, Date startTime, Date now)
{
    const double elapsed = startTime.secondsUntil(now);
    int64_t rate = 0;
    // Example: 1000 files after 3 seconds gives 333.33, truncated to "333 f/s". No division runs
    // when the elapsed time is zero or negative.
    if (elapsed > 0) rate = static_cast<int64_t>(std::trunc(double(filesScanned) / elapsed));
    return QString::number(rate) + QStringLiteral(" f/s");
}

void LiveStatsBar::refresh()
{
    const ScanProgress& progress = viewModel_.progress();
    // Items in order: files, separator, bytes, separator, rate. The rate reads the clock at
    // refresh time, so it moves only when the view model changes.
    figures_->setItems({
        StatsFigures::Item::pair(progress.formattedFilesScanned(), ColorPalette::primaryText(), QString::fromLatin1(kFilesCaption)),
        StatsFigures::Item::separator(),
        StatsFigures::Item::pair(ByteFormatter::format(progress.bytesProcessed), ColorPalette::accent(),
                                 QString::fromLatin1(kBytesCaption)),
        StatsFigures::Item::separator(),
        StatsFigures::Item::text(rateText(progress.filesScanned, progress.startTime, Clock::shared().now()),
                                 AppFonts::font(10, QFont::Medium), ColorPalette::subtleText()),
    });
    const bool paused = viewModel_.isPaused();
    // While paused, the button shows the play symbol and the kResume caption; otherwise pause and
    // kPause.
    pause_->setContent(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"),
                       QString::fromLatin1(paused ? kResume : kPause));
    // An administrator scan does not read the pause flag: offering Pause would show "Paused"
    // while it runs on.
    pause_->setVisible(viewModel_.scanState() != ScanViewModel::ScanState::scanningAdmin);
}

void LiveStatsBar::paintEvent(QPaintEvent*) { StatsBarStyle::paintBackground(*this); }
