// The snapshots screen's success note under its content: a check mark and the message in green on a
// fading green band, rising from the bottom edge as it fades in and sinking back as it goes.
// Owned by the snapshots screen.
#pragma once

#include <QWidget>

class SnapshotStatusLine : public QWidget {
    Q_OBJECT
public:
    explicit SnapshotStatusLine(QWidget* parent = nullptr);

    // Shows `message`, or takes the line away when it is empty.
    void setMessage(const QString& message);
    const QString& message() const { return message_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString message_;
};
