// A single-choice picker drawn as capsule pills in a capsule track; the pill whose value equals
// the bound selection is tinted with the accent. Values are QVariants (any small closed set);
// the selection is the caller's, read and written through the binding. Owned by the screen.
#pragma once

#include <QColor>
#include <QList>
#include <QVariant>
#include <QWidget>
#include <functional>

class SegmentedPills : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QVariant value;
        QString label;
    };
    // A two-way binding to the caller's value.
    struct Binding {
        std::function<QVariant()> get;
        std::function<void(const QVariant&)> set;
    };

    SegmentedPills(QList<Option> options, Binding selection, const QColor& accent, QWidget* parent = nullptr);

    const QList<Option>& options() const { return options_; }
    bool isSelected(int index) const;
    // The pill's rectangle in this widget.
    QRectF pillRect(int index) const;
    // The font a pill's label is drawn in: shrunk (down to 85 %) to fit its pill.
    QFont labelFont(int index) const;
    QColor pillFill(int index) const;
    QColor pillStroke(int index) const;
    QColor textColor(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    int pillAt(const QPointF& pos) const;

    QList<Option> options_;
    Binding selection_;
    QColor accent_;
    int pressed_ = -1;
};
