// A symbol beside a wrapping text, the symbol centred on the text's height: the footer notes,
// result lines and warnings of the card screens. Plain text only. Owned by its screen or card.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class TextBlock;

class SymbolLine : public QWidget {
    Q_OBJECT
public:
    SymbolLine(const QString& symbol, double symbolPointSize, const QString& text, const QFont& font, const QColor& color,
               double spacing, int maxLines = 0, QWidget* parent = nullptr);

    void set(const QString& symbol, const QString& text, const QColor& color, int maxLines);
    const QString& symbol() const { return symbol_; }
    QColor color() const { return color_; }
    TextBlock* textBlock() const { return text_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    double symbolWidth() const;

    QString symbol_;
    double symbolPointSize_;
    QColor color_;
    double spacing_;
    TextBlock* text_;
};

// The closing note of a card screen: the symbol and text at 10 pt in the subtle text colour at 50 %,
// 6 apart.
SymbolLine* footerNote(const QString& symbol, const QString& text);
