// A window that hands the preview panel to its QuickLookCoordinator and toggles the preview with
// the space bar: space closes a visible panel, or opens it again on the coordinator's file.
// Holds its coordinator; other keys, and space without a coordinator, go on as usual.
#pragma once

#include "kit/PreviewPanel.h"

#include <QWidget>
#include <memory>

class QuickLookCoordinator;

class QuickLookWindow : public QWidget, public PreviewPanelController {
    Q_OBJECT
public:
    explicit QuickLookWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~QuickLookWindow() override;

    std::shared_ptr<QuickLookCoordinator> quickLookCoordinator;

    bool acceptsPreviewPanelControl(PreviewPanel* panel) override;
    void beginPreviewPanelControl(PreviewPanel* panel) override;
    void endPreviewPanelControl(PreviewPanel* panel) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
