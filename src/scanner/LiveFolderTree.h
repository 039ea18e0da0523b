// The folder list beside the scanner's chart: a header with the focused folder's name and size and
// a button up one level, then one row per non-empty child, largest first. Rows are painted only
// as they scroll into view, so a folder of many thousands of children costs a line per visible
// row. Pointing at a row makes its node the view model's hovered and selected node; a click drills
// into a folder or selects a file; a hovered row offers reveal-in-file-manager and staging for
// deletion, whose verdict it reports with staged(). Rebuilt from the tree on every report tick and
// focus change; keeps no state of its own but the rows it shows.
#pragma once

#include "foundation/SafetyChecker.h"

#include <QWidget>

class FolderRowList;
class QAbstractButton;
class QLabel;
class ScanViewModel;

class LiveFolderTree : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kRootTitle = "/";
    static constexpr const char* kUpTooltip = "Go to parent folder";
    static constexpr int kMinimumWidth = 240;
    static constexpr int kIdealWidth = 280;

    explicit LiveFolderTree(ScanViewModel& viewModel, QWidget* parent = nullptr);

    FolderRowList* list() const { return list_; }
    QAbstractButton* upButton() const { return up_; }
    QString title() const;
    QString sizeText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A trash action's verdict, whatever it was (a blocked item is not staged).
    void staged(const SafetyChecker::SafetyLevel& verdict);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refreshHeader();

    ScanViewModel& viewModel_;
    QAbstractButton* up_;
    QWidget* title_;
    QLabel* size_;
    FolderRowList* list_;
};
