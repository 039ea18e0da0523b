#include "shell/MainView.h"

#include "cleanmode/CleaningSessionState.h"
#include "foundation/ActivityTracker.h"
#include "shell/KeyboardShortcutHandler.h"
#include "shell/ModuleScreens.h"
#include "shell/Sidebar.h"
#include "shell/WindowConfigurator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QColor MainView::contentBackground() { return QColor::fromRgbF(0.06f, 0.07f, 0.11f, 1.0f); }

MainView::MainView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(900, 550);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new Sidebar([] { return false; }, this);
    connect(sidebar_, &Sidebar::modeClicked, this, &MainView::setAppMode);
    row->addWidget(sidebar_);

    divider_ = new QWidget(this);
    divider_->setFixedWidth(1);
    divider_->setAutoFillBackground(true);
    QPalette dividerPalette = divider_->palette();
    dividerPalette.setColor(QPalette::Window, QColor(255, 255, 255, qRound(0.06 * 255)));
    divider_->setPalette(dividerPalette);
    row->addWidget(divider_);

    contentArea_ = new QWidget(this);
    contentArea_->setObjectName(QStringLiteral("ContentArea"));
    contentArea_->setAutoFillBackground(true);
    QPalette contentPalette = contentArea_->palette();
    contentPalette.setColor(QPalette::Window, contentBackground());
    contentArea_->setPalette(contentPalette);
    contentLayout_ = new QVBoxLayout(contentArea_);
    // The window's own title strip lies over the top of the window.
    contentLayout_->setContentsMargins(0, WindowConfigurator::kTitleStripHeight, 0, 0);
    contentLayout_->setSpacing(0);
    row->addWidget(contentArea_, 1);

    shortcuts_ = new KeyboardShortcutHandler([this](AppMode m) { setAppMode(m); },
                                             [this] { scanSelectedVolume(false); }, this);

    connect(&CleaningSessionState::shared(), &CleaningSessionState::changed, this,
            &MainView::updateSidebarVisibility);
    updateSidebarVisibility();
    showScreen();
}

void MainView::setAppMode(AppMode mode)
{
    if (mode == appMode_) return;
    appMode_ = mode;
    sidebar_->setAppMode(mode);
    showScreen();
    emit appModeChanged(mode);
}

void MainView::showScreen()
{
    if (screen_) {
        contentLayout_->removeWidget(screen_);
        delete screen_;
    }
    screen_ = ModuleScreens::create(appMode_, *this);
    screen_->setParent(contentArea_);
    contentLayout_->addWidget(screen_);
    screen_->show();
}

void MainView::updateSidebarVisibility()
{
    const bool visible = !CleaningSessionState::shared().isSessionActive();
    sidebar_->setVisible(visible);
    divider_->setVisible(visible);
}

void MainView::scanSelectedVolume(bool asAdmin)
{
    // Wired to the scan view model when it lands.
    Q_UNUSED(asAdmin);
}
