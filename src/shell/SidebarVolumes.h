// The lower half of the sidebar: the volume rows with usage bars, the "Scan Info" and "Hidden
// Space" cards of the last scan, and the Rescan / Admin Scan buttons shown after a completed scan.
// They show what MainView hands them and report clicks; they keep no state of their own.
#pragma once

#include "scan/DiskInfo.h"
#include "scan/ScanResult.h"

#include <QColor>
#include <QUuid>
#include <QWidget>
#include <optional>
#include <vector>

class QVBoxLayout;

class SidebarVolumeRow : public QWidget {
    Q_OBJECT
public:
    SidebarVolumeRow(const DiskInfo& volume, bool selected, QWidget* parent = nullptr);

    const DiskInfo& volume() const { return volume_; }
    bool isSelected() const { return selected_; }
    // Used share of the volume: 0 for an empty total or more free than total.
    static double usedFraction(const DiskInfo& volume);
    // Danger above 90 %, warning above 75 %, else accent (the edges are strict).
    static QColor usageColor(double fraction);
    static QString driveSymbol(const DiskInfo& volume);
    QSize sizeHint() const override;

signals:
    void clicked(const DiskInfo& volume);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    DiskInfo volume_;
    bool selected_;
};

class SidebarInfoCard : public QWidget {
    Q_OBJECT
public:
    explicit SidebarInfoCard(const ScanResult& result, QWidget* parent = nullptr);
    QString filesText() const { return files_; }
    QString timeText() const { return time_; }
    QSize sizeHint() const override { return {196, 8 + 14 + 4 + 14 + 8}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString files_;
    QString time_;
};

class SidebarHiddenCard : public QWidget {
    Q_OBJECT
public:
    explicit SidebarHiddenCard(uint64_t bytes, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

// The volumes heading, rows and cards, rebuilt whenever the volumes, the selection or the result
// change.
class SidebarVolumesBlock : public QWidget {
    Q_OBJECT
public:
    explicit SidebarVolumesBlock(QWidget* parent = nullptr);
    void update(const std::vector<DiskInfo>& volumes, const std::optional<DiskInfo>& selected,
                const std::optional<ScanResult>& result);
    QList<SidebarVolumeRow*> rows() const;
    SidebarInfoCard* infoCard() const;
    SidebarHiddenCard* hiddenCard() const;

signals:
    void volumeClicked(const DiskInfo& volume);

private:
    QVBoxLayout* layout_;
};

// Rescan and Admin Scan, at the bottom of the sidebar.
class SidebarScanButtons : public QWidget {
    Q_OBJECT
public:
    explicit SidebarScanButtons(QWidget* parent = nullptr);
    QWidget* rescanButton() const { return rescan_; }
    QWidget* adminButton() const { return admin_; }

signals:
    void scanRequested(bool asAdmin);

private:
    QWidget* rescan_;
    QWidget* admin_;
};
