#include "shell/MainView.h"

#include "cleanmode/CleaningSessionState.h"
#include "foundation/ActivityTracker.h"
#include "foundation/NotificationCenter.h"
#include "kit/AnimatedValue.h"
#include "kit/CrossfadeOverlay.h"
#include "scan/ScanViewModel.h"
#include "shell/KeyboardShortcutHandler.h"
#include "shell/ModuleScreens.h"
#include "shell/Sidebar.h"
#include "shell/SidebarVolumes.h"
#include "shell/WindowConfigurator.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {
// Holds the sidebar and its divider, which slide inside it while its width follows them.
class SidebarSlot : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (onResize) onResize();
    }
};
}  // namespace

QColor MainView::contentBackground() { return QColor::fromRgbF(0.06f, 0.07f, 0.11f, 1.0f); }

MainView::MainView(std::unique_ptr<ScanViewModel> viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel ? std::move(viewModel) : std::make_unique<ScanViewModel>())
{
    setMinimumSize(900, 550);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* slot = new SidebarSlot(this);
    slot->onResize = [this] { placeSidebar(); };
    sidebarSlot_ = slot;
    row->addWidget(sidebarSlot_);
    // Only a normal scan lights the scanner's activity dot, not an administrator scan.
    sidebar_ = new Sidebar([this] { return viewModel_->scanState() == ScanViewModel::ScanState::scanning; }, sidebarSlot_);
    // A click in the sidebar switches inside the sidebar's spring; shortcuts switch at once.
    connect(sidebar_, &Sidebar::modeClicked, this, [this](AppMode mode) { setAppMode(mode, true); });
    volumesBlock_ = new SidebarVolumesBlock(sidebar_);
    sidebar_->scrollContentLayout()->addWidget(volumesBlock_);
    sidebar_->scrollContentLayout()->addStretch(1);
    connect(volumesBlock_, &SidebarVolumesBlock::volumeClicked, this,
            [this](const DiskInfo& v) { viewModel_->setSelectedVolume(v); });
    scanButtons_ = new SidebarScanButtons(sidebar_);
    sidebar_->bottomLayout()->addWidget(scanButtons_);
    connect(scanButtons_, &SidebarScanButtons::scanRequested, this, &MainView::scanSelectedVolume);
    for (auto signal : {&ScanViewModel::volumesChanged, &ScanViewModel::selectedVolumeChanged, &ScanViewModel::resultChanged})
        connect(viewModel_.get(), signal, this, &MainView::updateVolumes);
    connect(viewModel_.get(), &ScanViewModel::stateChanged, this, [this] {
        sidebar_->refreshActivity();
        updateScanButtons();
    });
    updateVolumes();
    updateScanButtons();

    divider_ = new QWidget(sidebarSlot_);
    divider_->setFixedWidth(1);
    divider_->setAutoFillBackground(true);
    QPalette dividerPalette = divider_->palette();
    dividerPalette.setColor(QPalette::Window, QColor(255, 255, 255, qRound(0.06 * 255)));
    divider_->setPalette(dividerPalette);
    sidebarFade_ = new QGraphicsOpacityEffect(sidebarSlot_);
    sidebarFade_->setEnabled(false);
    sidebarSlot_->setGraphicsEffect(sidebarFade_);
    sidebarPresence_ = new AnimatedValue(1.0, this);
    connect(sidebarPresence_, &AnimatedValue::changed, this, &MainView::placeSidebar);

    contentArea_ = new QWidget(this);
    contentArea_->setObjectName(QStringLiteral("ContentArea"));
    contentArea_->setAutoFillBackground(true);
    QPalette contentPalette = contentArea_->palette();
    contentPalette.setColor(QPalette::Window, contentBackground());
    contentArea_->setPalette(contentPalette);
    contentLayout_ = new QVBoxLayout(contentArea_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    row->addWidget(contentArea_, 1);

    shortcuts_ = new KeyboardShortcutHandler([this](AppMode m) { setAppMode(m); },
                                             [this] { scanSelectedVolume(false); }, this);

    connect(&CleaningSessionState::shared(), &CleaningSessionState::changed, this,
            &MainView::updateSidebarVisibility);
    updateSidebarVisibility();
    observeMenuCommands();
    showScreen();
}

MainView::~MainView()
{
    // Screens read the view model; they go first, also one whose deletion is still pending.
    qDeleteAll(contentArea_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void MainView::updateVolumes()
{
    volumesBlock_->update(viewModel_->volumes(), viewModel_->selectedVolume(), viewModel_->scanResult());
}

void MainView::updateScanButtons()
{
    scanButtons_->setVisible(viewModel_->scanState() == ScanViewModel::ScanState::completed);
}

void MainView::observeMenuCommands()
{
    // The menu items must not silently do nothing, so the main window acts on what they post.
    NotificationCenter& center = NotificationCenter::shared();
    center.observe(Notifications::scanStartupDisk, this, [this] {
        setAppMode(AppMode::scanner);
        for (const DiskInfo& v : viewModel_->volumes())
            if (v.mountPoint == "/") {
                viewModel_->setSelectedVolume(v);
                viewModel_->startScan(v.mountPoint);
                return;
            }
    });
    center.observe(Notifications::rescan, this, [this] { scanSelectedVolume(false); });
    center.observe(Notifications::navigateUp, this, [this] { viewModel_->drillUp(); });
    center.observe(Notifications::navigateRoot, this, [this] {
        const auto& root = viewModel_->rootNode();
        if (!root) return;
        // Up the chain one step at a time, as the screens animate each step.
        while (viewModel_->focusedNode() && !(*viewModel_->focusedNode() == *root)) {
            const auto before = viewModel_->focusedNode();
            viewModel_->drillUp();
            if (viewModel_->focusedNode() == before) break;
        }
    });
}

Motion MainView::moduleSwitchMotion() { return Motion::spring(0.3, 0.8); }

void MainView::setAppMode(AppMode mode, bool animated)
{
    if (mode == appMode_) return;
    appMode_ = mode;
    sidebar_->setAppMode(mode);
    if (animated) CrossfadeOverlay::crossfade(contentArea_, moduleSwitchMotion(), [this] { showScreen(); });
    else showScreen();
    emit appModeChanged(mode);
}

void MainView::showScreen()
{
    if (screen_) {
        // The old screen may be running the click that switched modules (a quick action, a
        // tip): it goes once that click has returned.
        contentLayout_->removeWidget(screen_);
        screen_->hide();
        screen_->deleteLater();
    }
    screen_ = ModuleScreens::create(appMode_, *this);
    screen_->setParent(contentArea_);
    // The window's title strip lies over the top of the content: the screen lays out below it and
    // its background reaches under it.
    screen_->setContentsMargins(0, WindowConfigurator::kTitleStripHeight, 0, 0);
    contentLayout_->addWidget(screen_);
    screen_->show();
}

void MainView::updateSidebarVisibility()
{
    const CleaningSessionState& session = CleaningSessionState::shared();
    const double target = session.isSessionActive() ? 0.0 : 1.0;
    if (session.motion()) sidebarPresence_->animateTo(target, *session.motion());
    else sidebarPresence_->jumpTo(target);
    placeSidebar();
}

void MainView::placeSidebar()
{
    if (!sidebarPresence_) return;
    // The column moves out past the leading edge while fading, and the content widens into the
    // room it leaves; a spring's overshoot is held at the ends.
    const double presence = std::clamp(sidebarPresence_->value(), 0.0, 1.0);
    const int full = Sidebar::kWidth + 1;
    const bool gone = presence <= 0.0 && sidebarPresence_->target() <= 0.0;
    sidebarSlot_->setFixedWidth(gone ? 0 : qRound(presence * full));
    sidebarSlot_->setVisible(!gone);
    const int x = qRound((presence - 1.0) * full);
    sidebar_->setGeometry(x, 0, Sidebar::kWidth, sidebarSlot_->height());
    divider_->setGeometry(x + Sidebar::kWidth, 0, 1, sidebarSlot_->height());
    sidebarFade_->setOpacity(presence);
    sidebarFade_->setEnabled(presence < 1.0);
}

void MainView::scanSelectedVolume(bool asAdmin)
{
    const auto& volume = viewModel_->selectedVolume();
    if (!volume) return;
    if (asAdmin) viewModel_->scanAsAdmin(volume->mountPoint);
    else viewModel_->startScan(volume->mountPoint);
}
