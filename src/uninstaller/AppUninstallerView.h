// The Uninstaller screen: owns its AppUninstallerService and the user's interaction state, shows
// an empty view with its scan button, the scan's progress, or the searchable application list
// beside the selected application's detail pane, lays the uninstall confirmation over everything
// while it is asked for, and shows the result of an uninstall as a banner for four seconds. It
// starts no scan by itself. The main window creates it each time the module is shown.
#pragma once

#include "uninstaller/UninstallerState.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <vector>

class AnimatedValue;
class AppDetailPanel;
class AppListPanel;
class AppUninstallerService;
class UninstallConfirmation;
class UninstallerResultBanner;

class AppUninstallerView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kScanningTitle = QStringLiteral("Scanning Applications...");
    static inline const QString kEmptyTitle = QStringLiteral("App Uninstaller");
    static inline const QString kEmptyMessage =
        QStringLiteral("Scan your Applications folder to find apps\nand their leftover files for clean removal.");
    static inline const QString kScanButton = QStringLiteral("Scan Applications");
    static inline const QString kLocationLabel = QStringLiteral("Scanned location:");
    static inline const QString kLocations = QStringLiteral("/Applications · ~/Applications");
    static inline const QString kNoSelection = QStringLiteral("Select an app to view details");

    enum class Content { scanning, empty, list };

    // On a new service of its own.
    explicit AppUninstallerView(QWidget* parent = nullptr);
    // On a given service (tests and pictures pass one over fixtures).
    explicit AppUninstallerView(std::shared_ptr<AppUninstallerService> service, QWidget* parent = nullptr);
    ~AppUninstallerView() override;

    AppUninstallerService& service() const { return *m_service; }
    UninstallerState& state() { return m_state; }
    Content content() const;

    // The applications the search lets through, in list order: all of them for an empty text,
    // else those whose name, or else identifier, contains the text, case ignored.
    std::vector<const InstalledApp*> filteredApps() const;
    static bool matchesSearch(const InstalledApp& app, const QString& searchText);
    // Over every application, shown or not.
    uint64_t totalAppsSize() const;
    bool isSelected(const InstalledApp& app) const;

    // What the controls do.
    void startScan();
    void setSearchText(const QString& text);
    // Shows `app` in the detail pane and chooses its leftovers: all of them for an app that can go
    // to the Trash, none for one that stays installed (they are its live settings).
    void selectApp(const InstalledApp& app);
    // Redraws everything from the service and the state.
    void refresh();

    // Parts, for tests; null while not shown.
    AppListPanel* listPanel() const { return m_listPanel; }
    AppDetailPanel* detailPanel() const { return m_detail; }
    UninstallConfirmation* confirmation() const;
    UninstallerResultBanner* banner() const { return m_banner; }
    QRectF scanButtonRect() const;

    static QColor background();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void paintScanning(QPainter& p) const;
    void paintEmpty(QPainter& p) const;
    void paintNoSelection(QPainter& p, const QRectF& rect) const;
    void layoutChildren();
    void serviceChanged();

    std::shared_ptr<AppUninstallerService> m_service;
    UninstallerState m_state;
    AppListPanel* m_listPanel;
    AppDetailPanel* m_detail = nullptr;
    QPointer<UninstallConfirmation> m_confirmation;
    UninstallerResultBanner* m_banner;
    AnimatedValue* m_spin;
    AnimatedValue* m_progressFade;
    QString m_shownProgress;
    QString m_previousProgress;
    bool m_scanPressed = false;
};
