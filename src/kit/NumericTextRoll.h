// A text that changes with the numeric-text transition: the characters that differ from the
// previous text roll (the old ones up and out, the new ones up from below, as when counting up)
// while the unchanged start and end stay put. Owned by the widget that paints the text.
#pragma once

#include "kit/AnimatedValue.h"

#include <QFont>
#include <QObject>
#include <QRectF>
#include <QString>

class QPainter;

class NumericTextRoll : public QObject {
    Q_OBJECT
public:
    explicit NumericTextRoll(QString text = {}, QObject* parent = nullptr);

    const QString& text() const { return text_; }
    // Rolls from the current text to `text` along `motion`; an equal text changes nothing. While a
    // roll is under way the characters that arrive become those of `text`, and the roll goes on.
    void setText(const QString& text, const Motion& motion);
    // Replaces the text without a transition.
    void setTextImmediately(const QString& text);
    bool isRolling() const { return progress_->isAnimating(); }
    // How far the roll has come: 0 at its start, 1 once landed.
    double progress() const { return progress_->value(); }

    // Width the text takes now (between the old and the new width while rolling).
    double width(const QFont& font) const;
    // Paints the text in `rect` with `alignment` (horizontal part; vertically centred).
    void paint(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QFont& font,
               const QColor& color) const;

signals:
    void changed();

private:
    QString text_;
    QString old_;
    AnimatedValue* progress_;
};
