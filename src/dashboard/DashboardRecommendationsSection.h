// The dashboard's recommendations card: the health check's tips in its order, each a row that opens
// the module the tip names, under a header with their count. Present only while there are tips (the
// dashboard hides it otherwise). Rows belong to tips by id: when the tips change while the card is
// on screen, a new tip's row rises in from below while fading in, a gone tip's row sinks away
// fading out, and the other rows stay as they are. Owned by the dashboard.
#pragma once

#include "foundation/AppMode.h"
#include "healthcheck/HealthScoreService.h"
#include "kit/Motion.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class HoverPillButtonStyle;
class QVBoxLayout;

// One tip: its symbol on a tinted tile, title and detail (plain text, wrapping), and a chevron, on
// a tile in the tip's colour; hover and press feedback from HoverPillButtonStyle.
class DashboardTipRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit DashboardTipRow(HealthScoreService::Tip tip, QWidget* parent = nullptr);
    const HealthScoreService::Tip& tip() const { return tip_; }
    // Null while the row enters (the entrance is the row's effect then).
    HoverPillButtonStyle* hoverStyle() const;
    // Rises into place from `distance` below while fading in; the hover feedback returns once it
    // rests. Nothing moves with animations off.
    void enter(const Motion& motion, qreal distance);
    bool isEntering() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintLabel(QPainter& p) const;
    HealthScoreService::Tip tip_;
    QPointer<HoverPillButtonStyle> style_;
};

class DashboardRecommendationsSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Recommendations");

    DashboardRecommendationsSection(HealthScoreService& healthScore, std::function<void(AppMode)> selectMode,
                                    QWidget* parent = nullptr);

    const std::vector<DashboardTipRow*>& rows() const { return rows_; }
    // Shows `tips` (the service's, whenever it changes); rows of tips already shown are kept.
    void showTips(const std::vector<HealthScoreService::Tip>& tips);
    // The motion of a row that enters or leaves (it rises or sinks by its own height).
    static Motion rowMotion() { return Motion::spring(0.4, 0.85); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HealthScoreService& health_;
    std::function<void(AppMode)> selectMode_;
    QVBoxLayout* column_;
    std::vector<DashboardTipRow*> rows_;
};
