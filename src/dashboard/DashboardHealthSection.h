// The dashboard's health card: one button that shows the last health score (or a pulsing gauge
// that invites a first check, or the running check's step) and opens the Health Check module,
// starting a check first when there has never been one. The pulse repaints only what it changes,
// stops when nothing it drives is shown and while the card is hidden. Owned by the dashboard.
#pragma once

#include "foundation/AppMode.h"

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>

class AnimatedValue;
class HealthScoreService;
class HoverPillButtonStyle;
class NumericTextRoll;
class QTimer;

class DashboardHealthSection : public QAbstractButton {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("System Health");
    static inline const QString kCheckingTitle = QStringLiteral("Checking your Mac…");
    static inline const QString kInvitation = QStringLiteral("Run a health check and tune up to TURBO");
    static inline const QString kCheckAction = QStringLiteral("Check My Mac");
    static inline const QString kOpenAction = QStringLiteral("Open");
    static constexpr double kPulseSeconds = 1.4;

    DashboardHealthSection(HealthScoreService& healthScore, std::function<void(AppMode)> selectMode,
                           QWidget* parent = nullptr);
    ~DashboardHealthSection() override;

    // What the card shows now (tests).
    QString title() const;
    QString subtitle() const;
    QString actionTitle() const;  // empty while the spinner shows
    bool showsScore() const;
    bool isPulsing() const;
    HoverPillButtonStyle& hoverStyle() const { return *style_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override {}
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    struct Layout;
    Layout layout() const;
    void paintLabel(QPainter& p) const;
    void showState();
    void refreshSubtitle();
    void updatePulse();
    void repaintPulse();
    QColor scoreColor() const;

    HealthScoreService& health_;
    HoverPillButtonStyle* style_;
    AnimatedValue* pulse_;
    AnimatedValue* spin_;
    AnimatedValue* scanning_;
    NumericTextRoll* scoreText_;
    NumericTextRoll* stepText_;
    bool wasScanning_ = false;
    QTimer* whenRefresh_ = nullptr;
    QString shownSubtitle_;
};
