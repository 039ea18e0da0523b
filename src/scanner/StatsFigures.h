// The row of figures at the left of the scanner's statistics bars: value-and-caption pairs, thin
// separators and plain texts, vertically centred and 12 apart. The bar sets the items on every
// change of the model.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>

class StatsFigures : public QWidget {
    Q_OBJECT
public:
    struct Item {
        enum class Kind { pair, separator, text };
        Kind kind = Kind::text;
        QString symbol;   // drawn before `value` when set
        double symbolPointSize = 0;
        QString value;
        QFont valueFont;
        QColor valueColor;
        QString caption;  // pairs only
        QFont captionFont;
        QColor captionColor;
        double gap = 4;   // between the parts of a pair (or symbol and text)

        static Item pair(const QString& value, const QColor& valueColor, const QString& caption);
        static Item separator();
        static Item text(const QString& text, const QFont& font, const QColor& color);
        static Item symbolText(const QString& symbol, double symbolPointSize, const QString& text, const QFont& font,
                               const QColor& color, double gap);
    };
    static constexpr double kSpacing = 12;

    explicit StatsFigures(QWidget* parent = nullptr);

    void setItems(QList<Item> items);
    const QList<Item>& items() const { return items_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double itemWidth(const Item& item) const;
    QList<Item> items_;
};
