// The scrolling rows of the scanner's folder list (LiveFolderTree): one FolderTreeRow per
// non-empty child of the focused folder, largest first, painted only where they are in view.
// Owns the pointer over the rows: hover, clicks and the two row actions.
#pragma once

#include "foundation/SafetyChecker.h"
#include "scanner/FolderTreeRow.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <optional>
#include <vector>

class ScanViewModel;

class FolderRowList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit FolderRowList(ScanViewModel& viewModel, QWidget* parent = nullptr);

    const std::vector<FolderTreeRow>& rows() const { return rows_; }
    void rebuild();
    // The row's rectangle in the viewport's coordinates (scrolling included).
    QRectF rowRect(size_t index) const;
    std::optional<size_t> rowAt(const QPointF& viewportPosition) const;

signals:
    void staged(const SafetyChecker::SafetyLevel& verdict);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    std::optional<size_t> hoveredIndex() const;
    double rowTop(size_t index, std::optional<size_t> hovered) const;
    void updateScrollRange();
    void pointAt(const QPointF& position);
    void click(const QPointF& position);
    QString nameOf(const FolderTreeRow& row);

    ScanViewModel& viewModel_;
    std::vector<FolderTreeRow> rows_;
    std::optional<uint64_t> entered_;  // the row under the pointer
    QHash<uint64_t, QString> names_;
};
