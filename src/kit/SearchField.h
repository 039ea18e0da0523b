// A search box of the list screens: a magnifying glass and a borderless text field on a rounded,
// tinted rectangle. Every edit is reported at once (there is no submit). Owned by the header or
// toolbar that places it.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QLineEdit;

class SearchField : public QWidget {
    Q_OBJECT
public:
    struct Look {
        double symbolSize;
        QColor symbolColor;
        QFont font;
        double spacing;  // between the symbol and the text
        double padH, padV;
        double radius;
        QColor fill;
    };

    SearchField(const QString& placeholder, const Look& look, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return field_; }
    QString text() const;
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    Look look_;
    QLineEdit* field_;
};
