// The figures of a finished scan under the chart: the number of files (grouped as the user's
// locale groups), the total size, the duration, and the Rescan button. Reads the scanner's view
// model on every change of it and keeps no state.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

class PlainSymbolButton;
class ScanViewModel;
class StatsFigures;

class CompletedStatsBar : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFilesCaption = "files";
    static constexpr const char* kTotalCaption = "total";
    static constexpr const char* kRescan = "Rescan";

    explicit CompletedStatsBar(ScanViewModel& viewModel, QWidget* parent = nullptr);

    // The count in the user's locale ("1.234.567" in German).
    static QString fileCountText(int64_t count);

    StatsFigures* figures() const { return figures_; }
    PlainSymbolButton* rescanButton() const { return rescan_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    ScanViewModel& viewModel_;
    StatsFigures* figures_;
    PlainSymbolButton* rescan_;
};
