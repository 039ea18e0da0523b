// The layout of a card screen's scrolling content: a column at most maxWidth wide (its 24 side
// margins included), centred in the width offered, with 16 below the content; narrower content
// stays at the column's leading edge. moduleContentColumn() wraps a widget in one.
#pragma once

#include <QLayout>
#include <QRect>

class ModuleContentColumn : public QLayout {
    Q_OBJECT
public:
    explicit ModuleContentColumn(double maxWidth, QWidget* parent = nullptr);
    ~ModuleContentColumn() override;

    static constexpr int kSideMargin = 24;
    static constexpr int kBottomMargin = 16;

    double maxWidth() const { return maxWidth_; }
    // The column inside `offered` (margins included).
    QRect columnRect(const QRect& offered) const;
    // Where the content goes inside `offered`.
    QRect contentRect(const QRect& offered) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    double maxWidth_;
    QLayoutItem* item_ = nullptr;
};

// A widget holding `content` in a ModuleContentColumn of `maxWidth`.
QWidget* moduleContentColumn(QWidget* content, double maxWidth);
