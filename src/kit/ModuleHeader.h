// The strip at the top of a module screen: title and subtitle on the left; on the right an
// optional accessory widget (usually a HeaderStat) and, only when onScan is given, the scan
// button, which shows the mini spinner and ignores clicks while isScanning. Owned by the screen.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class CapsuleLabelButton;
class QHBoxLayout;
class QLabel;

class ModuleHeader : public QWidget {
    Q_OBJECT
public:
    // `onScan` empty: no scan button. `accessory` may be null (nothing between spacer and button);
    // the header takes ownership of it.
    ModuleHeader(const QString& title, const QString& subtitle, const QString& scanLabel, const QString& scanIcon,
                 bool isScanning, const QColor& accent, std::function<void()> onScan = {},
                 QWidget* accessory = nullptr, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    void setScanning(bool isScanning);
    bool isScanning() const { return isScanning_; }
    // Replaces the accessory (the old one is deleted); null removes it.
    void setAccessory(QWidget* accessory);
    QWidget* accessory() const { return accessory_; }
    // The scan button, or null when the header has no onScan.
    CapsuleLabelButton* scanButton() const { return scanButton_; }

private:
    QHBoxLayout* row_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* accessory_ = nullptr;
    CapsuleLabelButton* scanButton_ = nullptr;
    std::function<void()> onScan_;
    bool isScanning_;
};
