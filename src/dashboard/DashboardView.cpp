#include "dashboard/DashboardView.h"

#include "dashboard/DashboardCleanupSection.h"
#include "dashboard/DashboardFolderSection.h"
#include "dashboard/DashboardHealthSection.h"
#include "dashboard/DashboardQuickActionsSection.h"
#include "dashboard/DashboardRecommendationsSection.h"
#include "dashboard/DashboardStorageSection.h"
#include "dashboard/DashboardStyle.h"
#include "foundation/AppSettings.h"
#include "foundation/DiskHealthService.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace DashboardStyle;

DashboardView::DashboardView(AppSettings& settings, HealthScoreService& healthScore,
                             std::function<void(AppMode)> selectedMode, CleanupHistory cleanupHistory, QWidget* parent)
    : QWidget(parent), diskHealth_(DiskHealthService::shared()), scroll_(new QScrollArea(this))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pageBackground());
    setPalette(pal);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    const int margin = int(kPageMargin);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(int(kCardSpacing));
    // The page grows with a card before it is laid out again: laid out first in its old height, it
    // would squeeze the cards above the one that grew (the quick actions mostly) and repaint them.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    health_ = new DashboardHealthSection(healthScore, selectedMode, page);
    recommendations_ = new DashboardRecommendationsSection(healthScore, selectedMode, page);
    storage_ = new DashboardStorageSection(diskHealth_, page);
    quickActions_ = new DashboardQuickActionsSection(cleanupHistory, selectedMode, page);
    folders_ = new DashboardFolderSection(diskHealth_, page);
    cleanup_ = new DashboardCleanupSection(cleanupHistory, page);
    for (QWidget* card : std::initializer_list<QWidget*>{health_, recommendations_, storage_, quickActions_, folders_, cleanup_})
        column->addWidget(card);
    column->addStretch(1);

    scroll_->setWidget(page);
    // setWidget turns the page's own fill on: a second fill of the whole screen in the same colour.
    page->setAutoFillBackground(false);
    // The page draws nothing of its own and its cards stack from the top: when a card grows, only
    // the page's new strip needs painting, not every card.
    page->setAttribute(Qt::WA_StaticContents);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    // The screen reads no setting; a change only redraws it.
    connect(&settings, &AppSettings::changed, page, qOverload<>(&QWidget::update));
}

void DashboardView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Fresh figures each time the screen comes on screen; within the service's cache age this does
    // nothing. Nothing waits for it: the cards follow the service as it publishes.
    diskHealth_.refresh(false, this);
}
