// One total of the quarantine screen's stats bar: a faint dot, the value in the total's colour
// (its changed characters roll as when counting up) and a small label. Owned by the stats bar.
#pragma once

#include "kit/NumericTextRoll.h"

#include <QColor>
#include <QWidget>

class QuarantineStatPill : public QWidget {
    Q_OBJECT
public:
    QuarantineStatPill(const QString& value, const QString& label, const QColor& color, QWidget* parent = nullptr);

    // `animated`: the changed characters roll; otherwise the text is replaced at once.
    void setValue(const QString& value, bool animated = true);
    QString value() const { return value_->text(); }
    const QString& label() const { return label_; }
    const QColor& color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    NumericTextRoll* value_;
    QString label_;
    QColor color_;
};
