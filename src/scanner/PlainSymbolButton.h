// A button drawn plain, without a bezel: a symbol and a text side by side on a filled (and
// optionally outlined) capsule or rounded rectangle. The scanner's chart toggles, its bars' Pause,
// Stop and Rescan buttons and the error view's Try Again share it; the owner sets the look.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <functional>

class PlainSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        double symbolPointSize = 9;
        QFont font;
        double spacing = 4;  // between symbol and text
        double padH = 10;
        double padV = 4;
        QColor content;  // symbol and text
        QColor fill = Qt::transparent;
        QColor stroke = Qt::transparent;
        double strokeWidth = 0;
        double cornerRadius = -1;  // negative: a capsule; corners are continuous
    };

    PlainSymbolButton(const QString& symbol, const QString& text, const Look& look, std::function<void()> action,
                      QWidget* parent = nullptr);

    void setContent(const QString& symbol, const QString& text);
    void setLook(const Look& look);
    const QString& symbol() const { return symbol_; }
    const Look& look() const { return look_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    Look look_;
    std::function<void()> action_;
};
