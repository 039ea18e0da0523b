// What the scanner shows while no scan runs: the mounted volumes as cards under a heading;
// choosing a card selects that volume and scans it at once. Rebuilt from the view model's volume
// list whenever it or the selection changes.
#pragma once

#include <QWidget>
#include <vector>

class ScanViewModel;
class QVBoxLayout;
class VolumeCard;

class VolumePickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Select a disk to scan";
    static constexpr const char* kSubtitle = "Choose a volume to analyze its space usage";
    static constexpr int kListWidth = 380;

    explicit VolumePickerView(ScanViewModel& viewModel, QWidget* parent = nullptr);

    std::vector<VolumeCard*> cards() const;

private:
    void rebuild();

    ScanViewModel& viewModel_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
};
