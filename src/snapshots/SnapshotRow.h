// One listed local snapshot: camera tile, date and full name, the age badge and a delete button,
// lit up while the pointer is over it. The row reports the pointer entering and leaving and the
// delete button; the snapshots screen decides which row is lit. Owned by the screen's list.
#pragma once

#include "scan/SnapshotInfo.h"

#include <QWidget>
#include <functional>

class AnimatedValue;
class PaintedButton;

class SnapshotRow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDeleteTooltip = QStringLiteral("Delete this snapshot");

    struct Actions {
        std::function<void(bool entered)> hover;
        std::function<void()> remove;
    };

    // `now` dates the age badge; the text is fixed when the row is built.
    SnapshotRow(const SnapshotInfo& snapshot, Date now, Actions actions, QWidget* parent = nullptr);

    const SnapshotInfo& snapshot() const { return snapshot_; }
    const QString& dateText() const { return dateText_; }
    const QString& ageText() const { return ageText_; }
    PaintedButton* deleteButton() const { return delete_; }
    bool isLit() const { return lit_; }
    void setLit(bool lit);

    // Every row is this tall.
    static int rowHeight();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QRectF badgeRect() const;

    SnapshotInfo snapshot_;
    QString dateText_;
    QString ageText_;
    Actions actions_;
    bool lit_ = false;
    AnimatedValue* hover_;
    PaintedButton* delete_;
};
