// One figure with a small caption under it, for a module header's accessory. A changed value
// rolls its changed digits with a spring. Owned by the header's accessory.
#pragma once

#include "kit/NumericTextRoll.h"

#include <QColor>
#include <QWidget>

class HeaderStat : public QWidget {
    Q_OBJECT
public:
    HeaderStat(const QString& value, const QString& caption, const QColor& tint, QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setCaption(const QString& caption);
    void setTint(const QColor& tint);
    QString value() const { return value_->text(); }
    QString caption() const { return caption_; }
    bool isRolling() const { return value_->isRolling(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    NumericTextRoll* value_;
    QString caption_;
    QColor tint_;
};
