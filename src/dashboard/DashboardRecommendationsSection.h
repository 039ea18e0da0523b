// The dashboard's recommendations card: the health check's tips in its order, each a row that opens
// the module the tip names, under a header with their count. Present only while there are tips (the
// dashboard hides it otherwise). Owned by the dashboard.
#pragma once

#include "foundation/AppMode.h"
#include "healthcheck/HealthScoreService.h"

#include <QAbstractButton>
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
    HoverPillButtonStyle& hoverStyle() const { return *style_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    void paintLabel(QPainter& p) const;
    HealthScoreService::Tip tip_;
    HoverPillButtonStyle* style_;
};

class DashboardRecommendationsSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Recommendations");

    DashboardRecommendationsSection(HealthScoreService& healthScore, std::function<void(AppMode)> selectMode,
                                    QWidget* parent = nullptr);

    const std::vector<DashboardTipRow*>& rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void showTips();

    HealthScoreService& health_;
    std::function<void(AppMode)> selectMode_;
    QVBoxLayout* column_;
    std::vector<DashboardTipRow*> rows_;
};
