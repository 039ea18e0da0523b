// The figures of a running scan under the chart: files counted, bytes counted, the rate in files
// per second, and the Pause/Resume and Stop buttons. Reads the scanner's view model on every
// change of it and keeps no state. Pause/Resume is hidden while an administrator scan runs, which
// cannot be paused.
#pragma once

#include "foundation/Date.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class PlainSymbolButton;
class ScanViewModel;
class StatsFigures;

class LiveStatsBar : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFilesCaption = "files";
    static constexpr const char* kBytesCaption = "scanned";
    static constexpr const char* kPause = "Pause";
    static constexpr const char* kResume = "Resume";
    static constexpr const char* kStop = "Stop";

    explicit LiveStatsBar(ScanViewModel& viewModel, QWidget* parent = nullptr);

    // "3 f/s": files ÷ seconds since `startTime`, truncated; 0 when no time has passed.
    static QString rateText(int64_t filesScanned, Date startTime, Date now);

    StatsFigures* figures() const { return figures_; }
    PlainSymbolButton* pauseButton() const { return pause_; }
    PlainSymbolButton* stopButton() const { return stop_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    ScanViewModel& viewModel_;
    StatsFigures* figures_;
    PlainSymbolButton* pause_;
    PlainSymbolButton* stop_;
};
