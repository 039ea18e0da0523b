// The dashboard's cleanup history card: four figures of the cleanups Smart Clean recorded (the
// newest one's bytes, files and age, and the bytes of all kept records), or a note while there are
// none. The history is read afresh each time the card is drawn, so a cleanup shows the next time
// the dashboard is. Owned by the dashboard.
#pragma once

#include "foundation/CleanupHistory.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

class DashboardCleanupSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Cleanup History");
    static inline const QString kNoHistory = QStringLiteral("No cleanup recorded yet. Run Smart Clean to start tracking!");

    // One figure tile.
    struct Stat {
        QString icon;
        QString value;
        QString label;
        QColor color;
        bool operator==(const Stat&) const = default;
    };

    explicit DashboardCleanupSection(CleanupHistory history, QWidget* parent = nullptr);

    // The four tiles for the stored records (empty when there are none): the newest record's bytes,
    // files and age, and the bytes of all records, added without overflowing.
    std::vector<Stat> stats() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CleanupHistory history_;
};

// Paints one figure tile (`statCard`) in `rect`: symbol, value (one line, shrinking to 0.7 of its
// size before it is cut) and label, centred, on a tile tinted with the figure's colour.
void paintStatCard(QPainter& painter, const QRectF& rect, const DashboardCleanupSection::Stat& stat);
