// A plain-text label that wraps to its width and can stop after a number of lines (the last one
// then ends in an ellipsis), aligned leading or centred, with optional extra space between lines;
// its height follows its width. Outside text is never read as markup. Owned by the row or card
// that shows it.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class TextBlock : public QWidget {
    Q_OBJECT
public:
    TextBlock(const QString& text, const QFont& font, const QColor& color, int maxLines = 0, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColor(const QColor& color);
    void setMaxLines(int maxLines);  // 0: as many as the text needs
    void setCentered(bool centered);
    // Points added between two lines (not above the first or below the last); 0 by default.
    void setLineSpacing(double extra);
    const QString& text() const { return text_; }
    // The lines shown at `width`, after clamping (the last one elided when cut).
    QStringList lines(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QFont font_;
    QColor color_;
    int maxLines_;
    bool centered_ = false;
    double lineSpacing_ = 0;
};
