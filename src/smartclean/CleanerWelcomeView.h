// What the Smart Clean screen shows before any scan: the sparkles emblem, the title, what the
// module does, the "Scan for Junk" button and the places it looks. Owned by CleanerView, which
// disables the button while a cleanup runs.
#pragma once

#include <QWidget>
#include <functional>

class CleanerPaintedButton;

class CleanerWelcomeView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Smart Clean");
    static inline const QString kDescription =
        QStringLiteral("Automatically find and remove junk files,\ncaches, logs and other space wasters.");
    static inline const QString kScanLabel = QStringLiteral("Scan for Junk");
    static inline const QString kLocationsTitle = QStringLiteral("Scanned locations:");
    static inline const QString kLocations = QStringLiteral("Caches · Logs · Downloads · Xcode · Homebrew · Mail · iOS Backups");

    explicit CleanerWelcomeView(std::function<void()> onScan, QWidget* parent = nullptr);

    CleanerPaintedButton* scanButton() const { return scan_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CleanerPaintedButton* scan_;
};
