/*
 * Shows the finished scan's file count, total size and duration next to a Rescan button, and
 * rebuilds the figures on every change signal of the view model.
 */
#include "scanner/CompletedStatsBar.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "scan/ScanViewModel.h"
#include "scanner/StatsBarStyle.h"
#include "scanner/StatsFigures.h"

#include <QHBoxLayout>
#include <QLocale>

CompletedStatsBar::CompletedStatsBar(ScanViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel)
{
    figures_ = new StatsFigures(this);
    QHBoxLayout* row = StatsBarStyle::row(*this, figures_);
    rescan_ = new PlainSymbolButton(QStringLiteral("arrow.clockwise"), QString::fromLatin1(kRescan),
                                    StatsBarStyle::buttonLook(ColorPalette::accent()), [this] {
                                        // Rescan scans the selected volume's mount point again;
                                        // with no volume selected the click does nothing.
                                        if (const auto& volume = viewModel_.selectedVolume())
                                            viewModel_.startScan(volume->mountPoint);
                                    },
                                    this);
    row->addWidget(rescan_);
    connect(&viewModel_, &ScanViewModel::changed, this, &CompletedStatsBar::refresh);
    refresh();
}

// Uses the current locale's digit grouping, e.g. 1234567 becomes "1,234,567" in an English locale.
QString CompletedStatsBar::fileCountText(int64_t count) { return QLocale().toString(qlonglong(count)); }

void CompletedStatsBar::refresh()
{
    const auto& result = viewModel_.scanResult();
    // Without a result the figures are emptied and hidden until a result arrives.
    if (!result) {
        figures_->setItems({});
        figures_->hide();
        return;
    }
    figures_->setItems({
        StatsFigures::Item::pair(fileCountText(result->totalFilesScanned), ColorPalette::primaryText(),
                                 QString::fromLatin1(kFilesCaption)),
        StatsFigures::Item::separator(),
        StatsFigures::Item::pair(ByteFormatter::format(result->rootNode.size()), ColorPalette::accent(),
                                 QString::fromLatin1(kTotalCaption)),
        StatsFigures::Item::separator(),
        StatsFigures::Item::symbolText(QStringLiteral("clock"), 9, result->formattedDuration(),
                                       AppFonts::font(10, QFont::Medium), ColorPalette::subtleText(), 3),
    });
    // Shown again on the first refresh that finds a result.
    figures_->show();
}

void CompletedStatsBar::paintEvent(QPaintEvent*) { StatsBarStyle::paintBackground(*this); }
