// One mounted volume in the scanner's volume picker: its drive symbol, name (with a "Boot" badge
// for the startup volume), used and total space with its file system, and a usage bar coloured by
// how full it is. The whole card is one plain button; the picker says what choosing it does.
#pragma once

#include "scan/DiskInfo.h"

#include <QAbstractButton>
#include <QColor>
#include <functional>

class VolumeCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr const char* kBootBadge = "Boot";

    VolumeCard(const DiskInfo& volume, bool isSelected, std::function<void()> action, QWidget* parent = nullptr);

    const DiskInfo& volume() const { return volume_; }
    bool isSelected() const { return isSelected_; }
    bool isHovered() const { return isHovered_; }

    // Derived from the record on every redraw.
    static uint64_t usedBytes(const DiskInfo& volume);
    static double usageFraction(const DiskInfo& volume);
    static QColor usageColor(const DiskInfo& volume);
    static bool isStartupVolume(const DiskInfo& volume);
    static QString driveSymbol(const DiskInfo& volume);
    // "375 GB used of 500 GB • APFS"
    static QString usageText(const DiskInfo& volume);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    DiskInfo volume_;
    bool isSelected_;
    bool isHovered_ = false;
    std::function<void()> action_;
};
