// The right-hand pane of the uninstaller screen for the selected application: its icon, name,
// identifier and three size cards; its leftovers as rows to tick under a select-all control (or a
// note that there are none); and a bar with "Include app", the amount to free and Uninstall. It
// keeps no state: it reads and writes the screen's UninstallerState and tells the screen through
// `changed`. Created by AppUninstallerView while an application is selected.
#pragma once

#include "uninstaller/UninstallerRowList.h"
#include "uninstaller/UninstallerState.h"

#include <QRectF>
#include <QWidget>
#include <functional>

class AppDetailPanel;

// The scrolling list of leftover rows: a click on a row's box ticks it, the context menu reveals it.
class RelatedFileList : public UninstallerRowList {
    Q_OBJECT
public:
    RelatedFileList(AppDetailPanel& panel, QWidget* parent);
    // In viewport coordinates.
    QRectF checkboxRect(size_t index) const;

protected:
    size_t rowCount() const override;
    double rowHeight() const override;
    void paintRow(QPainter& p, size_t index, const QRectF& row) const override;
    bool takesPress(size_t index, const QPointF& pos) const override;
    void rowClicked(size_t index) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    AppDetailPanel& m_panel;
};

class AppDetailPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString kAppCardLabel = QStringLiteral("App");
    static inline const QString kRelatedCardLabel = QStringLiteral("Related Files");
    static inline const QString kTotalCardLabel = QStringLiteral("Total");
    static inline const QString kRelatedFilesTitle = QStringLiteral("Related Files");
    static inline const QString kSelectAll = QStringLiteral("Select All");
    static inline const QString kDeselectAll = QStringLiteral("Deselect All");
    static inline const QString kNoLeftovers = QStringLiteral("No leftover files found");
    static inline const QString kOnlyBundle = QStringLiteral("Only the app bundle exists");
    static inline const QString kIncludeApp = QStringLiteral("Include app");
    static inline const QString kFreeFormat = QStringLiteral("Free %1");
    static inline const QString kUninstall = QStringLiteral("Uninstall");

    AppDetailPanel(UninstallerState& state, std::function<void()> changed, QWidget* parent = nullptr);

    // The application shown: the screen's selection.
    const InstalledApp& app() const { return *m_state.selectedApp; }
    UninstallerState& state() { return m_state; }

    // Derived values, as drawn.
    bool allSelected() const;
    bool nothingToDo() const;
    // "Include app" shows ticked only for an app that can go to the Trash.
    bool includeShownTicked() const;
    QString selectAllLabel() const;
    QString amountText() const;

    // Where the controls are (widget coordinates); tests click them.
    QRectF selectAllRect() const;
    QRectF includeRect() const;
    QRectF uninstallRect() const;
    RelatedFileList* list() const { return m_list; }

    // Re-reads the state (another app, a changed selection).
    void refresh();
    // The binding writes of the controls.
    void toggleSelected(const std::string& path);

    static QColor background();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    enum class Control { none, selectAll, include, uninstall };
    Control controlAt(const QPointF& pos) const;
    void press(Control control);
    double headerHeight() const;
    double sectionHeadHeight() const;
    double barHeight() const;
    QRectF listArea() const;
    void paintHeader(QPainter& p, const QRectF& rect) const;
    void paintNoLeftovers(QPainter& p, const QRectF& rect) const;
    void paintBar(QPainter& p, const QRectF& rect) const;

    UninstallerState& m_state;
    std::function<void()> m_changed;
    RelatedFileList* m_list;
    Control m_pressed = Control::none;
};
