// One row of the Startup screen, for a launchd job, a systemd unit or a login app: its icon tile,
// name with the ORPHANED and DISABLED badges, a detail line, the hover action (reveal a login app,
// remove a user's own job) and its switch, on a card that turns orange for an orphan. The row keeps
// no state of its own: the screen hands it the record to show and hears its requests. Rows are
// reused when the lists are redrawn. Owned by its section.
#pragma once

#include "kit/ModuleCard.h"
#include "startup/StartupItem.h"

#include <QColor>
#include <QString>
#include <QUuid>

class IconTile;
class QAbstractButton;
class ToggleSwitch;

class StartupItemRow : public ModuleCard {
    Q_OBJECT
public:
    static inline const QString kOrphanedBadge = QStringLiteral("ORPHANED");
    static inline const QString kDisabledBadge = QStringLiteral("DISABLED");
    static inline const QString kOrphanedHelp = QStringLiteral("The program this item launches no longer exists");
    static inline const QString kRevealHelp = QStringLiteral("Reveal in Finder");
    static inline const QString kRemoveHelp = QStringLiteral("Remove (moves to Quarantine)");
    static inline const QString kLoginAppSwitchHelp = QStringLiteral("Toggle whether this app opens at login");
    static constexpr double kTileSize = 38;

    enum class Action { none, reveal, remove };

    // What a row shows, derived from one record.
    struct Look {
        QUuid id;
        QString icon;
        QColor color;
        bool dimmed = false;
        QString title;
        bool isEnabled = true;
        bool isOrphaned = false;
        QString orphanHelp;  // on the ORPHANED badge
        QString detail;
        Action action = Action::none;  // offered while hovered
        QString switchHelp;
    };
    static Look look(const StartupItem& job);
    static Look look(const BackgroundLoginItem& app);

    explicit StartupItemRow(QWidget* parent = nullptr);

    void setLook(const Look& look, bool hovered, bool busy);
    const Look& currentLook() const { return look_; }
    void setHovered(bool hovered);
    void setBusy(bool busy);

    // For tests and the screen.
    ToggleSwitch* toggle() const { return toggle_; }
    QAbstractButton* actionButton() const;
    QString titleText() const;
    QColor titleColor() const;
    QString detailText() const;
    bool showsBadge(const QString& text) const;
    IconTile* tile() const { return tile_; }

signals:
    void hoverChanged(bool entered);
    void toggleRequested(bool on);
    void actionRequested();

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    class Badge;
    class ElidedText;
    class CircleButton;

    Look look_;
    IconTile* tile_;
    ElidedText* title_;
    Badge* orphanBadge_;
    Badge* disabledBadge_;
    ElidedText* detail_;
    CircleButton* action_;
    ToggleSwitch* toggle_;
    bool hovered_ = false;
};
