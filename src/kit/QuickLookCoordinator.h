// Owns the file to preview and drives the shared preview panel: preview(path) opens it (or
// reloads it on the new file), close() hides it, and space pressed in the panel closes it. Serves
// as the panel's data source and delegate while a QuickLookWindow has handed it control.
#pragma once

#include "kit/PreviewPanel.h"

#include <QObject>
#include <QUrl>
#include <optional>

class QuickLookCoordinator : public QObject, public PreviewPanelDataSource, public PreviewPanelDelegate {
    Q_OBJECT
public:
    explicit QuickLookCoordinator(QObject* parent = nullptr);

    const std::optional<QUrl>& previewURL() const { return previewURL_; }
    bool isShowing() const { return isShowing_; }

    virtual void preview(const QString& path);
    // Opens the panel on `path`, or closes it when it is showing.
    virtual void toggle(const QString& path);
    virtual void close();

    int numberOfPreviewItems(PreviewPanel* panel) override;
    std::optional<QString> previewItemAt(PreviewPanel* panel, int index) override;
    bool handleKeyPress(PreviewPanel* panel, QKeyEvent* event) override;

signals:
    void changed();

private:
    std::optional<QUrl> previewURL_;
    bool isShowing_ = false;
};
