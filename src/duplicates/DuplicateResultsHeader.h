// The top block of the duplicates screen's results: the module tile, "Duplicates Found" over the
// summary of every group, the Wasted, Groups and Time figures, "Keep 1 per group", the rescan
// button and the search field, with the divider under it. Shows what the screen sets and reports
// the buttons and each edit of the search. Owned by DuplicateView, which also paints the header's
// fill over the band it keeps free above it for the window's title strip.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>

class ProminentActionButton;
class SearchField;
class TintedButton;

class DuplicateResultsHeader : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Duplicates Found");
    static inline const QString kTileSymbol = QStringLiteral("doc.on.doc.fill");
    // "%1" groups, "%2" duplicates, "%3" the wasted bytes.
    static inline const QString kSubtitleFormat = QStringLiteral("%1 groups • %2 duplicates • %3 wasted");
    static inline const QString kWastedCaption = QStringLiteral("Wasted");
    static inline const QString kGroupsCaption = QStringLiteral("Groups");
    static inline const QString kTimeCaption = QStringLiteral("Time");
    static inline const QString kTimeFormat = QStringLiteral("%1s");
    static inline const QString kKeepOneLabel = QStringLiteral("Keep 1 per group");
    static inline const QString kKeepOneSymbol = QStringLiteral("wand.and.stars");
    static inline const QString kKeepOneToolTip =
        QStringLiteral("Delete every copy except the newest in each group (you'll confirm first)");
    static inline const QString kRescanSymbol = QStringLiteral("arrow.clockwise");
    static inline const QString kRescanToolTip = QStringLiteral("Rescan");
    static inline const QString kSearchPlaceholder = QStringLiteral("Search duplicates...");

    explicit DuplicateResultsHeader(QWidget* parent = nullptr);

    struct StatCard {
        QString value, caption;
        QColor color;
    };
    // The figures of all groups.
    void setFigures(qsizetype groups, int64_t duplicates, uint64_t wastedBytes, double scanSeconds);
    QString subtitle() const { return subtitle_; }
    const std::array<StatCard, 3>& statCards() const { return cards_; }
    QRectF statCardRect(size_t index) const;

    ProminentActionButton* keepOneButton() const { return keepOne_; }
    TintedButton* rescanButton() const { return rescan_; }
    SearchField* searchField() const { return search_; }

    // The header's background, over the screen's: also what the screen paints above it.
    static QColor fill();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void keepOneRequested();
    void rescanRequested();
    void searchChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    double rowHeight() const;
    QSizeF statCardSize(size_t index) const;

    QString subtitle_;
    std::array<StatCard, 3> cards_;
    ProminentActionButton* keepOne_;
    TintedButton* rescan_;
    SearchField* search_;
};
