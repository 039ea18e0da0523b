// The dashboard's health card: one button that shows the last health score (or a pulsing gauge
// that invites a first check, or the running check's step) and opens the Health Check module,
// starting a check first when there has never been one. The pulse repaints only what it changes,
// at the rate a slow pulse needs, from pictures of the card's still parts drawn once; it stops
// when nothing it drives is shown and while the card is hidden. Owned by the dashboard.
#pragma once

#include "foundation/AppMode.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <functional>
#include <optional>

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
    void resizeEvent(QResizeEvent*) override;

private:
    struct Layout {
        QRectF card, badge, title, subtitle, pill, spinner;
    };
    const Layout& layout() const;
    void paintLabel(QPainter& p) const;
    // The parts that stay still while the card rests: the card, the badge's disc or score, the texts.
    void paintStill(QPainter& p, const Layout& l) const;
    // The call to action's capsule and label, without its glow.
    void paintPill(QPainter& p, const Layout& l) const;
    void paintGlow(QPainter& p, const Layout& l, double pulse) const;
    void dropPictures();
    // Where a frame of the pulse repaints (empty while nothing pulses).
    QRegion pulseRegion() const;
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
    // Laid out for a size and for whether there is a score (the pill's text).
    mutable std::optional<Layout> layout_;
    // Pictures of the still parts at the device's pixel ratio, drawn again when what they show changes.
    mutable QPixmap still_, pill_;
};
