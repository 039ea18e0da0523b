// The black screen of a screen-cleaning session: black from edge to edge with one faint line at the
// bottom naming the way out, or, while the unlock key is held, an orange progress bar and "Keep
// holding to unlock…". The Clean Mode screen owns it and pushes the hold progress.
#pragma once

#include "cleanmode/CleaningUnlock.h"

#include <QWidget>

class ScreenCleanActiveView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kHoldingText = QStringLiteral("Keep holding to unlock\u2026");
    static constexpr double kBarWidth = 220;

    explicit ScreenCleanActiveView(QWidget* parent = nullptr);

    void setUnlock(const CleaningUnlock& unlock);
    void setHoldProgress(double progress);
    double holdProgress() const { return progress_; }
    // The line shown at the bottom now.
    QString shownText() const;
    // The progress bar's track while holding (none otherwise).
    QRectF barRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool isHolding() const { return progress_ > 0; }

    CleaningUnlock unlock_;
    double progress_ = 0;
};
