// The Smart Clean screen: a welcome view until the first scan, then the status strip, the list of
// categories, the chosen category's pane and the bottom bar with the selected and total sizes and
// Remove; the cleanup confirmation and its result as cards over it. It observes the shared engine
// and keeps the screen's own state (chosen category, the two dialogs' flags, the last cleanup's
// result, road and snapshot). The main window creates it each time the module is shown. Main thread.
#pragma once

#include "kit/Motion.h"
#include "smartclean/CleanerConfirmDialog.h"
#include "smartclean/CleanerResultDialog.h"
#include "smartclean/CleanerService.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class CleanerBottomBar;
class CleanerCategoryRow;
class CleanerDetailView;
class CleanerStatusStrip;
class CleanerWelcomeView;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

class CleanerView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPlaceholderText = QStringLiteral("Select a category to see details");
    static constexpr int kListWidth = 280;

    // What the screen shows for the engine's two scan flags.
    enum class Phase { welcome, scanning, complete };
    static Phase phaseFor(bool isScanning, bool scanComplete);
    // How the overlays come and go.
    static Motion overlayMotion() { return Motion::easeOut(0.2); }

    explicit CleanerView(CleanerService& engine = CleanerService::shared(), QWidget* parent = nullptr);
    ~CleanerView() override;

    // Where the result card reads the disk and asks for snapshots (tests and pictures).
    void setResultSources(CleanerResultDialog::Sources sources) { sources_ = std::move(sources); }

    Phase phase() const;
    const CleanerCategoryPtr& selectedCategory() const { return selectedCategory_; }
    // What a click on a category's row does.
    void chooseCategory(const CleanerCategoryPtr& category);
    // Asks for the confirmation, as the Remove button does (nothing while it is not live).
    void requestCleanup();

    // The screen's state, as the dialogs read and write it.
    bool showCleanConfirmation() const { return showConfirmation_; }
    void setShowCleanConfirmation(bool show);
    const std::optional<CleanerConfirmDialog::Outcome>& cleanResult() const { return cleanResult_; }
    bool showResult() const { return showResult_; }
    void setShowResult(bool show);
    const std::optional<CleanerConfirmDialog::Snapshot>& preCleanSnapshot() const { return preCleanSnapshot_; }

    // Parts, for tests and pictures.
    CleanerStatusStrip* statusStrip() const { return strip_; }
    CleanerWelcomeView* welcomeView() const { return welcome_; }
    CleanerBottomBar* bottomBar() const { return bottom_; }
    const std::vector<CleanerCategoryRow*>& rows() const { return rows_; }
    // Null until a category has been chosen.
    CleanerDetailView* detailView() const { return detail_; }
    bool showsPlaceholder() const;
    CleanerConfirmDialog* confirmDialog() const { return confirm_.data(); }
    CleanerResultDialog* resultDialog() const { return result_.data(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* buildResults();
    void rebuildRows();
    void refresh();
    CleanerConfirmDialog::Bindings bindings();
    // Lays a card over the screen with a fade, or fades the current one out.
    void present(ModalCardOverlay* card);
    void dismissCard(ModalCardOverlay* card);

    CleanerService& engine_;
    CleanerResultDialog::Sources sources_ = CleanerResultDialog::Sources::system();
    CleanerCategoryPtr selectedCategory_;
    bool showConfirmation_ = false;
    bool showResult_ = false;
    std::optional<CleanerConfirmDialog::Outcome> cleanResult_;
    std::optional<CleanerConfirmDialog::Snapshot> preCleanSnapshot_;
    QPointer<CleanerConfirmDialog> confirm_;
    QPointer<CleanerResultDialog> result_;

    CleanerStatusStrip* strip_;
    QStackedWidget* main_;
    CleanerWelcomeView* welcome_;
    QWidget* results_;
    QVBoxLayout* listColumn_ = nullptr;
    std::vector<CleanerCategoryRow*> rows_;
    QStackedWidget* detailArea_ = nullptr;
    QWidget* placeholder_ = nullptr;
    CleanerDetailView* detail_ = nullptr;
    CleanerBottomBar* bottom_;
};
