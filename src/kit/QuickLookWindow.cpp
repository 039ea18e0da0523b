/*
 * Lets a window take charge of the shared preview panel only while it holds a coordinator. The
 * panel's data source and delegate then point at that coordinator, and both are cleared when
 * control ends. The space key toggles the preview through the same coordinator.
 */
#include "kit/QuickLookWindow.h"

#include "foundation/SharedInstances.h"
#include "kit/KeyCodes.h"
#include "kit/QuickLookCoordinator.h"

#include <QKeyEvent>

namespace {
constexpr uint16_t kSpaceKeyCode = 49;
}

QuickLookWindow::QuickLookWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags | Qt::Window) {}

// exists() is checked before shared(), so destroying a window never creates the panel just to
// detach from it.
QuickLookWindow::~QuickLookWindow()
{
    // The panel outlives windows; it must not keep pointers into this one.
    if (SharedHolder<PreviewPanel>::exists()) PreviewPanel::shared()->forgetController(this);
}

bool QuickLookWindow::acceptsPreviewPanelControl(PreviewPanel*) { return quickLookCoordinator != nullptr; }

void QuickLookWindow::beginPreviewPanelControl(PreviewPanel* panel)
{
    // The same coordinator serves as both data source and delegate.
    panel->setDataSource(quickLookCoordinator.get());
    panel->setDelegate(quickLookCoordinator.get());
}

void QuickLookWindow::endPreviewPanelControl(PreviewPanel* panel)
{
    panel->setDataSource(nullptr);
    panel->setDelegate(nullptr);
}

void QuickLookWindow::keyPressEvent(QKeyEvent* event)
{
    PreviewPanel* panel = PreviewPanel::shared();
    // Other keys, a missing coordinator or a missing panel go to QWidget's handling, so the event
    // can propagate as usual.
    if (KeyCodes::virtualKeyCode(*event) != kSpaceKeyCode || !quickLookCoordinator || !panel) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Space closes a visible panel; otherwise it reopens on the remembered URL. Because close()
    // clears that URL, nothing opens after a close, but the event is still accepted.
    if (panel->isVisible()) quickLookCoordinator->close();
    else if (quickLookCoordinator->previewURL()) quickLookCoordinator->preview(quickLookCoordinator->previewURL()->toLocalFile());
    event->accept();
}
