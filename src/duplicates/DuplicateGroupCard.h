// One group of identical files on the duplicates screen, as a card: a header that sums the group up
// (chevron, type tile, name, copies and size, how many copies are ticked, the wasted bytes) with
// "Keep Newest", and below it, while open, one DuplicateFileRow per copy. A painter of values with
// its own geometry and hit testing, not a widget: DuplicateGroupList draws only the cards in view
// and keeps the screen's selection, open cards and hovered row, from which the card derives the rest.
#pragma once

#include "duplicates/DuplicateGroup.h"

#include <QRectF>
#include <QString>
#include <QUuid>
#include <optional>
#include <set>
#include <string>

class QPainter;

class DuplicateGroupCard {
public:
    static inline const QString kUnknownName = QStringLiteral("Unknown");
    // "%1" the number of copies, "%2" the size of one.
    static inline const QString kCopiesFormat = QStringLiteral("%1 copies • %2 each");
    static inline const QString kSelectedFormat = QStringLiteral("%1 selected");
    static inline const QString kWastedFormat = QStringLiteral("%1 wasted");
    static inline const QString kKeepNewestLabel = QStringLiteral("Keep Newest");
    static inline const QString kKeepNewestToolTip = QStringLiteral("Select all copies except the newest for deletion");

    struct Hit {
        enum class Part { none, header, keepNewest, tickBox, revealButton, row } part = Part::none;
        int file = -1;  // the copy, for the row parts
    };

    // `openness` runs 0 (closed) … 1 (open) while the card opens or closes; `isOpen` is where it goes.
    DuplicateGroupCard(const DuplicateGroup& group, const std::set<std::string>& selection, bool isOpen, double openness,
                       const std::optional<QUuid>& hoveredFile);

    // How many of the group's copies are ticked.
    static int selectedInGroup(const DuplicateGroup& group, const std::set<std::string>& selection);
    // The latest date among the copies; every copy that carries it counts as newest.
    static Date latestDate(const DuplicateGroup& group);

    static double headerHeight();
    // The card's height with `files` copies, `openness` of the way open.
    static double height(size_t files, double openness);
    static constexpr double kPadH = 12, kPadV = 10, kSpacing = 10, kChevronBox = 16, kRadius = 10;
    static constexpr double kRowsLeft = 38, kRowsRight = 12, kRowsBottom = 8, kRowSpacing = 1;

    QString name() const;
    QString subtitle() const;
    QString wastedText() const;
    // Empty while no copy of the group is ticked.
    QString selectedBadgeText() const;
    QString chevronSymbol() const;

    QRectF headerRect(const QRectF& card) const;
    QRectF keepNewestRect(const QRectF& card) const;
    QRectF rowRect(const QRectF& card, size_t file) const;
    // The rows answer only while the card is open.
    Hit hitTest(const QRectF& card, const QPointF& pos) const;

    // Only the rows that meet `visible` (the part of the list on screen) are drawn.
    void paint(QPainter& painter, const QRectF& card, const QRectF& visible) const;

private:
    QRectF wastedRect(const QRectF& card) const;
    QRectF badgeRect(const QRectF& card) const;

    const DuplicateGroup& group_;
    const std::set<std::string>& selection_;
    bool open_;
    double openness_;
    std::optional<QUuid> hovered_;
    int selected_;
};
