// The left column of the uninstaller screen: a header with the count and total size of the
// applications and a rescan button, a search field, and the applications as rows to press (only
// the rows in view are drawn). It keeps no state: what it shows and what a press does come from
// AppUninstallerView, which owns it.
#pragma once

#include "uninstaller/InstalledApp.h"
#include "uninstaller/UninstallerRowList.h"

#include <QRectF>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class AnimatedValue;
class AppUninstallerView;
class QLineEdit;

// The rows of the applications the search lets through.
class AppRowList : public UninstallerRowList {
    Q_OBJECT
public:
    AppRowList(AppUninstallerView& view, QWidget* parent);
    // Lets the highlight travel from the row of `previous` to the row of `current`.
    void selectionMoved(const QUuid& previous, const QUuid& current);

protected:
    size_t rowCount() const override;
    double rowHeight() const override;
    void paintRow(QPainter& p, size_t index, const QRectF& row) const override;
    void rowClicked(size_t index) override;

private:
    AppUninstallerView& m_view;
    AnimatedValue* m_fade;
    QUuid m_previous;
};

class AppListPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Applications");
    static inline const QString kSummaryFormat = QStringLiteral("%1 apps • %2");
    static inline const QString kRescanToolTip = QStringLiteral("Rescan applications");
    static inline const QString kSearchPlaceholder = QStringLiteral("Search apps...");
    static inline const QString kFilesFormat = QStringLiteral("• %1 files");
    static constexpr double kWidth = 300;

    explicit AppListPanel(AppUninstallerView& view, QWidget* parent = nullptr);

    QString summaryText() const;
    QLineEdit* searchField() const { return m_search; }
    AppRowList* list() const { return m_list; }
    QRectF rescanRect() const;
    // Null when the search text is empty.
    QRectF clearRect() const;

    // Re-reads the screen (list, search text, selection).
    void refresh();

protected:
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    enum class Control { none, rescan, clear };
    Control controlAt(const QPointF& pos) const;
    double headerHeight() const;
    QRectF searchBox() const;
    void layoutChildren();

    AppUninstallerView& m_view;
    QLineEdit* m_search;
    AppRowList* m_list;
    Control m_pressed = Control::none;
};
