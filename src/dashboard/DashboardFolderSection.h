// The dashboard's folder card: the size of each watched folder as a labelled bar scaled to the
// largest, a button per folder that opens it in the file manager, and a button that measures them
// all again (a spinner in its place while the disk-health service measures). Reads the service
// whenever it changes. Owned by the dashboard.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class DiskHealthService;
class SpinnerView;

class DashboardFolderSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Folder Breakdown");
    static inline const QString kRevealHelp = QStringLiteral("Show in Finder");

    explicit DashboardFolderSection(DiskHealthService& diskHealth, QWidget* parent = nullptr);

    // The bar's filled width: the share of the largest folder (max 1), never under 4.
    static double barFillWidth(double width, uint64_t size, uint64_t maxSize);

    // What the card shows now (tests): the folders with a row, in order, and where their buttons are.
    std::vector<size_t> rowFolders() const;
    QRect revealButtonRect(size_t row) const;
    QRect refreshButtonRect() const;
    bool showsSpinner() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

private:
    struct Layout;
    Layout layout() const;
    // The button under `pos`: -1 none, -2 refresh, else the row whose reveal button it is.
    int buttonAt(const QPoint& pos) const;
    void showState();

    // Rows and the spinner last laid out: a new size within the same rows moves no other card.
    size_t shownRows_ = 0;

    DiskHealthService& diskHealth_;
    SpinnerView* spinner_;
    int pressed_ = -1;
};
