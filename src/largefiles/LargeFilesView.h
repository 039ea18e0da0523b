// The screen of the Large Files module: the header with the total found, the size-threshold chips,
// and below them the first-run panel, the scan's pulse, the no-results panel or the results
// (search, sort and select-all, the list of files, the selection bar with "Move to Trash"), with a
// toast when a move to the Trash fails. It owns its LargeFilesModel, which runs the walk and the
// moves; both end with the screen, so a walk or move that finishes after it is gone applies
// nothing. The main window builds it anew each time the module is shown.
#pragma once

#include "largefiles/LargeFilesModel.h"

#include <QPixmap>
#include <QWidget>
#include <optional>

class AnimatedValue;
class HeaderStat;
class LargeFileList;
class LargeFilesBottomBar;
class LargeFilesNoResultsView;
class LargeFilesThresholdBar;
class LargeFilesToolbar;
class ModuleHeader;
class QGraphicsOpacityEffect;
class ResultToastModifier;
class ScanPromptPanel;
class ScanningPulseView;

class LargeFilesView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Large Files");
    static inline const QString kSubtitle = QStringLiteral("Find the files hogging space in your home folders.");
    static inline const QString kScanLabel = QStringLiteral("Scan");
    static inline const QString kRescanLabel = QStringLiteral("Rescan");
    static inline const QString kScanSymbol = QStringLiteral("magnifyingglass");
    static inline const QString kModuleSymbol = QStringLiteral("arrow.up.doc.fill");
    static inline const QString kScanningFallback = QStringLiteral("Scanning…");
    static inline const QString kFoundFormat = QStringLiteral("%1 files found");
    static inline const QString kPromptTitle = QStringLiteral("Find Large Files");
    // "%1" the threshold text.
    static inline const QString kPromptMessageFormat =
        QStringLiteral("Scan your home folders for files above %1\ntaking up valuable disk space.");
    static inline const QString kScanButtonLabel = QStringLiteral("Scan for Large Files");
    static inline const QString kErrorSymbol = QStringLiteral("exclamationmark.triangle.fill");

    enum class Phase { scanning, firstRun, noResults, results };

    // Over a model of its own on the user's folders and Trash.
    explicit LargeFilesView(QWidget* parent = nullptr);
    // Over `model` (tests and the bench give one with their own Trash or walk); the screen owns it.
    explicit LargeFilesView(LargeFilesModel* model, QWidget* parent = nullptr);
    ~LargeFilesView() override;

    LargeFilesModel& model() const { return *model_; }
    Phase phase() const;
    // The threshold as both empty panels name it ("100 MB", "1.00 GB").
    QString thresholdText() const;
    // The total size of the selected files of the whole result (hidden ones too).
    uint64_t selectedBytes() const { return selectedBytes_; }

    // The actions of the screen's controls.
    void scan();
    void chooseThreshold(int64_t megabytes);
    // "Select All" selects exactly the files the search shows; "Deselect All" empties the selection.
    void selectAllOrNone();
    void moveSelectedToTrash();

    ModuleHeader* header() const { return header_; }
    HeaderStat* headerStat() const;
    LargeFilesThresholdBar* thresholdBar() const { return thresholdBar_; }
    ScanPromptPanel* firstRunPanel() const { return firstRun_; }
    ScanningPulseView* scanningView() const { return scanning_; }
    LargeFilesNoResultsView* noResultsView() const { return noResults_; }
    QWidget* resultsView() const { return results_; }
    LargeFilesToolbar* toolbar() const { return toolbar_; }
    LargeFileList* fileList() const { return list_; }
    LargeFilesBottomBar* bottomBar() const { return bottomBar_; }
    ResultToastModifier* toast() const { return toast_; }

    static QColor background();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    void filesChanged();
    void selectionChanged();
    void showError();
    void keepResultsAsShown();
    // Shows the phase's content; a change of the scanning state swaps it with a spring.
    void showPhase(Phase phase, bool animated);
    void placeContent();
    QWidget* contentOf(Phase phase) const;

    LargeFilesModel* model_;
    uint64_t selectedBytes_ = 0;
    bool wasScanning_;

    ModuleHeader* header_;
    LargeFilesThresholdBar* thresholdBar_;
    QWidget* area_;
    ScanPromptPanel* firstRun_;
    ScanningPulseView* scanning_;
    LargeFilesNoResultsView* noResults_;
    QWidget* results_;
    LargeFilesToolbar* toolbar_;
    LargeFileList* list_;
    LargeFilesBottomBar* bottomBar_;
    ResultToastModifier* toast_;
    std::optional<Phase> shown_;
    // 0 → 1 while a phase comes in: its fade, and the results' rise from the bottom edge.
    AnimatedValue* entering_;
    QGraphicsOpacityEffect* enteringFade_ = nullptr;
    // The results as they were shown when a scan started, before it emptied them: what leaves.
    QPixmap resultsAsShown_;
};
