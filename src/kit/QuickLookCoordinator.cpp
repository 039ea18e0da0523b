/*
 * Keeps at most one file URL and opens, reloads or hides the shared preview panel around it,
 * emitting changed after each step. As data source it reports one item while a URL is set and none
 * otherwise. As delegate it closes on kSpaceKeyCode and passes every other key back.
 */
#include "kit/QuickLookCoordinator.h"

#include "kit/KeyCodes.h"

#include <QKeyEvent>

namespace {
constexpr uint16_t kSpaceKeyCode = 49;
}

QuickLookCoordinator::QuickLookCoordinator(QObject* parent) : QObject(parent) {}

void QuickLookCoordinator::preview(const QString& path)
{
    previewURL_ = QUrl::fromLocalFile(path);
    // changed fires once for the new URL and again once the panel is up, so listeners see the URL
    // before isShowing turns true.
    emit changed();
    PreviewPanel* panel = PreviewPanel::shared();
    // Without a panel the URL is still kept and isShowing is left as it was.
    if (!panel) return;
    // A visible panel asks its data source again for the new file; a hidden one is brought to the
    // front, where the active window may take control.
    if (panel->isVisible()) panel->reloadData();
    else panel->makeKeyAndOrderFront();
    isShowing_ = true;
    emit changed();
}

void QuickLookCoordinator::toggle(const QString& path)
{
    PreviewPanel* panel = PreviewPanel::shared();
    if (panel && panel->isVisible()) close();
    else preview(path);
}

void QuickLookCoordinator::close()
{
    PreviewPanel* panel = PreviewPanel::shared();
    if (panel && panel->isVisible()) panel->orderOut();
    isShowing_ = false;
    // Clearing the URL makes the data source report zero items.
    previewURL_.reset();
    emit changed();
}

int QuickLookCoordinator::numberOfPreviewItems(PreviewPanel*) { return previewURL_ ? 1 : 0; }

std::optional<QString> QuickLookCoordinator::previewItemAt(PreviewPanel*, int)
{
    if (!previewURL_) return std::nullopt;
    return previewURL_->toLocalFile();
}

bool QuickLookCoordinator::handleKeyPress(PreviewPanel*, QKeyEvent* event)
{
    // Only key presses of kSpaceKeyCode are claimed; every other event returns false to the panel.
    if (event->type() != QEvent::KeyPress || KeyCodes::virtualKeyCode(*event) != kSpaceKeyCode) return false;
    close();
    return true;
}
