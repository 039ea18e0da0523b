// The "ADMIN" badge of the scanner's toolbar while an administrator scan runs: a shield and the
// word in the warning colour on a faint outlined capsule.
#pragma once

#include <QWidget>

class AdminBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kText = "ADMIN";
    explicit AdminBadge(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
};
