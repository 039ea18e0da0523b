// The placeholder that fills a module's content area while it scans: two expanding rings, a
// turning arc, a soft glow and the module's symbol, with a status line and an optional caption,
// all centred. Its animations start when it is shown and start over when it is shown again.
// Owned by the module screen.
#pragma once

#include "kit/AnimatedValue.h"
#include "kit/NumericTextRoll.h"

#include <QColor>
#include <QWidget>
#include <optional>

class ScanningPulseView : public QWidget {
    Q_OBJECT
public:
    ScanningPulseView(const QString& icon, const QString& status, std::optional<QString> caption, const QColor& accent,
                      QWidget* parent = nullptr);

    void setStatus(const QString& status);
    QString status() const { return status_->text(); }
    void setCaption(std::optional<QString> caption);

    double ringScale() const;
    double ringOpacity() const;
    double rotation() const { return rotation_->value(); }
    // Stops the motion at `seconds` after it started (pictures and tests show a chosen moment).
    void freezeAt(double seconds);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    double contentHeight() const;

    QString icon_;
    NumericTextRoll* status_;
    std::optional<QString> caption_;
    QColor accent_;
    AnimatedValue* ringPhase_;  // 0 → 1: scale 0.6 → 1.35, opacity 0.7 → 0
    AnimatedValue* rotation_;   // degrees
    bool frozen_ = false;
};
