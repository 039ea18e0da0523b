// The Startup module's screen, "Startup Manager": the login apps, then the jobs of the user's own,
// the system-wide agents and the system daemons, each a row with a switch; orphans marked, with one
// button to switch them all off; a user's own job can be removed into the quarantine. The screen
// holds no list of its own: it draws what StartupItemsService publishes and keeps only which row is
// under the pointer. The main window creates it each time the module is shown; showing it scans.
#pragma once

#include "startup/StartupItem.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class CapsuleActionButton;
class PlainSymbolButton;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class ResultToastModifier;
class SpinnerView;
class StartupItemRow;
class StartupItemsService;

class StartupItemsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Startup Manager");
    static inline const QString kCountFormat = QStringLiteral("%1 startup items");
    static inline const QString kOrphanFormat = QStringLiteral("%1 orphaned — leftovers from uninstalled apps");
    static inline const QString kDisableOrphans = QStringLiteral("Disable All Orphaned");
    static inline const QString kDisablingOrphans = QStringLiteral("Disabling…");
    static inline const QString kSettingsButton = QStringLiteral("Login Items Settings");
    static inline const QString kLoginAppsHeading = QStringLiteral("LOGIN APPS");
    static inline const QString kPlaceholderTitle = QStringLiteral("See and toggle apps that open at login");
    static inline const QString kPlaceholderText =
        QStringLiteral("No password needed — macOS asks once to allow controlling System Events; just click Allow.");
    static inline const QString kLoadLoginApps = QStringLiteral("Load Login Apps");
    static inline const QString kLoadingLoginApps = QStringLiteral("Loading…");
    static inline const QString kAsOfPrefix = QStringLiteral("Login apps as of ");
    static inline const QString kUpdate = QStringLiteral("Update");
    static inline const QString kUpdateHelp = QStringLiteral("Re-reads login apps via System Events — no password needed");
    static inline const QString kAdminHelp = QStringLiteral("Changes require administrator password");
    static inline const QString kWarningIcon = QStringLiteral("exclamationmark.triangle.fill");
    static constexpr double kMaxWidth = 700;

    explicit StartupItemsView(StartupItemsService& service, QWidget* parent = nullptr);
    ~StartupItemsView() override;

    // What is on screen, for tests and pictures.
    std::optional<QUuid> hoveredItem() const { return hoveredItem_; }
    bool showsFirstScanIndicator() const;
    bool showsBusyIndicator() const;
    bool showsLoginAppsPlaceholder() const;
    std::optional<QString> errorLine() const;
    QString countText() const;
    std::optional<QString> orphanBanner() const;
    QString refreshBarText() const;
    // The titles of the sections drawn, top to bottom.
    QStringList sectionTitles() const;
    // The rows drawn, top to bottom.
    std::vector<StartupItemRow*> rows() const;
    StartupItemRow* rowFor(const QUuid& id) const;
    CapsuleActionButton* disableOrphansButton() const { return disableOrphans_; }
    CapsuleActionButton* loadLoginAppsButton() const { return loadLoginApps_; }
    PlainSymbolButton* updateButton() const { return update_; }
    PlainSymbolButton* settingsButton() const { return settings_; }
    PlainSymbolButton* refreshButton() const { return refresh_; }
    ResultToastModifier* toast() const { return toast_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    struct Section {
        QWidget* box = nullptr;
        QLabel* title = nullptr;
        QVBoxLayout* rows = nullptr;
        std::vector<StartupItemRow*> rowWidgets;
    };

    QWidget* buildHeader();
    QWidget* buildLoginAppsHead();
    Section buildSection(const QString& title, bool adminKey);
    void sync();
    template <class Record>
    void fillSection(Section& section, const std::vector<const Record*>& records);
    void wireRow(StartupItemRow* row);
    void setHovered(const QUuid& id, bool entered);
    void actOnRow(StartupItemRow* row, std::optional<bool> toggleTo);

    StartupItemsService& service_;
    std::optional<QUuid> hoveredItem_;

    QLabel* count_ = nullptr;
    QWidget* orphanBanner_ = nullptr;
    QLabel* orphanText_ = nullptr;
    CapsuleActionButton* disableOrphans_ = nullptr;
    SpinnerView* busy_ = nullptr;
    PlainSymbolButton* settings_ = nullptr;
    PlainSymbolButton* refresh_ = nullptr;
    QWidget* errorRow_ = nullptr;
    QLabel* errorText_ = nullptr;
    QStackedLayout* content_ = nullptr;
    QWidget* firstScan_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* placeholder_ = nullptr;
    CapsuleActionButton* loadLoginApps_ = nullptr;
    QWidget* refreshBar_ = nullptr;
    QLabel* asOf_ = nullptr;
    PlainSymbolButton* update_ = nullptr;
    std::array<Section, 2> kindSections_;
    std::array<Section, 3> domainSections_;
    ResultToastModifier* toast_ = nullptr;
};
