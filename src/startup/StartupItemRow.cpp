/*
 * Builds one Startup row from a record and keeps its widgets in step with it. The two look()
 * overloads turn a launchd job, a systemd unit or a login app into a Look. setLook pushes that
 * Look into the tile, title, badges, detail line, hover button and switch. The row keeps the last
 * Look so that setHovered can decide whether the action button shows. Clicks, switch requests and
 * hover changes leave only as signals, so the owner must call setLook or setHovered again to
 * change what is shown. Three private widgets paint the badges, the elided texts and the round
 * action button.
 */
#include "startup/StartupItemRow.h"

#include "foundation/ColorPalette.h"
#include "foundation/Paths.h"
#include "kit/AppFonts.h"
#include "kit/IconTile.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/ToggleSwitch.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

// A capsule with a short bold text in a colour, on 15% of it.
class StartupItemRow::Badge : public QWidget {
public:
    Badge(const QString& text, const QColor& color, QWidget* parent) : QWidget(parent), text_(text), color_(color)
    {
        // The size policy is fixed both ways, so the layout gives the capsule exactly its sizeHint
        // and never stretches it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        // Text width plus 5 on each side, and height plus 1.5 above and below, each rounded up.
        // For example, a text 30.2 wide and 10.4 high gives 41 by 14.
        return {static_cast<int>(std::ceil(fm.horizontalAdvance(text_) + 2 * kPadH)),
                static_cast<int>(std::ceil(fm.height() + 2 * kPadV))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The capsule is filled with the badge colour at 15% opacity, and the text is then drawn
        // over it in the full colour.
        p.fillPath(Shapes::capsule(QRectF(rect())), SystemColors::opacity(color_, 0.15));
        p.setFont(font());
        p.setPen(color_);
        p.drawText(QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    static constexpr double kPadH = 5, kPadV = 1.5;
    QString text_;
    QColor color_;
};

// One line of text that gives way (at the end or in the middle) when it does not fit.
class StartupItemRow::ElidedText : public QWidget {
public:
    ElidedText(Qt::TextElideMode mode, QWidget* parent) : QWidget(parent), mode_(mode)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setText(const QString& text)
    {
        // The same text again skips both the relayout and the repaint.
        if (text == text_) return;
        text_ = text;
        // updateGeometry makes the layout ask sizeHint again, so a longer name gets its new
        // natural width.
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    const QColor& color() const { return color_; }
    void setColor(const QColor& color)
    {
        color_ = color;
        update();
    }
    // A minimum width of zero lets the layout squeeze the text below its natural width. paintEvent
    // then elides it instead of clipping it.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        return {static_cast<int>(std::ceil(fm.horizontalAdvance(text_))), static_cast<int>(std::ceil(fm.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(color_);
        // Elision is worked out from the current width at each paint. A narrowed widget shows an
        // ellipsis at the end or in the middle, as mode_ says.
        const QString shown = QFontMetrics(font()).elidedText(text_, mode_, width());
        p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    Qt::TextElideMode mode_;
    QString text_;
    QColor color_;
};

// The hover action: a symbol on a faint circle in a 22-point frame.
class StartupItemRow::CircleButton : public QAbstractButton {
public:
    explicit CircleButton(QWidget* parent) : QAbstractButton(parent)
    {
        // Fixed at 22 by 22 and never focused, so the button is reached by pointer only. It keeps
        // an arrow cursor over the card.
        setFixedSize(22, 22);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }
    void setAction(Action action)
    {
        action_ = action;
        // The tooltip follows the action. For none it is cleared.
        setToolTip(action == Action::reveal ? kRevealHelp : action == Action::remove ? kRemoveHelp : QString());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool remove = action_ == Action::remove;
        // Remove is drawn in red: the circle at 10% and the trash symbol at 80%. Every other
        // action, none included, gets a faint white circle and a folder symbol.
        const QColor fill = remove ? SystemColors::opacity(SystemColors::red(), 0.10) : SystemColors::opacity(Qt::white, 0.05);
        const QColor symbol =
            remove ? SystemColors::opacity(SystemColors::red(), 0.8) : SystemColors::opacity(ColorPalette::subtleText(), 0.6);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        p.fillPath(circle, fill);
        Symbols::paint(p, QRectF(rect()).center(), remove ? QStringLiteral("trash") : QStringLiteral("folder"), 10, symbol);
    }

private:
    Action action_ = Action::none;
};

StartupItemRow::Look StartupItemRow::look(const StartupItem& job)
{
    Look l;
    l.id = job.id;
    l.isOrphaned = job.isOrphaned;
    l.isEnabled = job.isEnabled;
    // Orphans get their own icon and orange. Dimming applies only to a healthy job that is
    // switched off, so an orphan stays bright even when disabled.
    l.icon = job.isOrphaned ? QStringLiteral("link.badge.plus") : QStringLiteral("gearshape.2.fill");
    l.color = job.isOrphaned ? SystemColors::orange() : ColorPalette::accent();
    l.dimmed = !job.isOrphaned && !job.isEnabled;
    l.title = job.label;
    l.orphanHelp = kOrphanedHelp;
    // The detail line prefers the program path. Without one it shows the job file's last
    // component: a job at /x/LaunchAgents/a.plist with no program shows a.plist.
    l.detail = job.programPath ? Paths::display(*job.programPath) : Paths::display(Paths::lastComponent(job.plistPath));
    // Only the user's own domain offers removal, and this includes user systemd units. System
    // agents and daemons get no hover action.
    l.action = job.domain == StartupItem::Domain::userAgent ? Action::remove : Action::none;
    return l;
}

StartupItemRow::Look StartupItemRow::look(const BackgroundLoginItem& app)
{
    Look l;
    l.id = app.id;
    l.isOrphaned = app.isOrphaned;
    l.isEnabled = app.isEnabled;
    // The orphan check comes before the kind, so an orphaned login item still shows the orphan
    // icon.
    if (app.isOrphaned) l.icon = QStringLiteral("app.badge.checkmark");
    else if (app.kind == BackgroundLoginItem::Kind::loginItem) l.icon = QStringLiteral("person.badge.key.fill");
    else l.icon = QStringLiteral("app.badge");
    l.color = app.isOrphaned ? SystemColors::orange() : ColorPalette::accent();
    l.dimmed = !app.isOrphaned && !app.isEnabled;
    l.title = app.name;
    // The detail falls back from developer to executable path to bundle identifier. With none of
    // them it stays empty.
    if (app.developer) l.detail = *app.developer;
    else if (app.executablePath) l.detail = Paths::display(*app.executablePath);
    else if (app.bundleIdentifier) l.detail = *app.bundleIdentifier;
    // Reveal is offered only when there is an executable path to reveal.
    l.action = app.executablePath ? Action::reveal : Action::none;
    // orphanHelp is left empty here, so setLook clears the ORPHANED badge tooltip for login apps.
    // Jobs leave switchHelp empty, so only login apps get a switch tooltip.
    l.switchHelp = kLoginAppSwitchHelp;
    return l;
}

StartupItemRow::StartupItemRow(QWidget* parent) : ModuleCard(std::nullopt, false, parent)
{
    // The row runs left to right: the tile, then a column holding the name row and the detail
    // line, which takes all spare width (stretch 1), then the action button, then the switch.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    contentLayout()->addLayout(row);

    tile_ = new IconTile(QStringLiteral("gearshape.2.fill"), ColorPalette::accent(), kTileSize, false, this);
    row->addWidget(tile_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(6);
    title_ = new ElidedText(Qt::ElideRight, this);
    title_->setFont(AppFonts::font(13, QFont::DemiBold));
    nameRow->addWidget(title_, 0);
    orphanBadge_ = new Badge(kOrphanedBadge, SystemColors::orange(), this);
    disabledBadge_ = new Badge(kDisabledBadge, SystemColors::gray(), this);
    // Both badges share the 8-point bold font and sit just after the title. The stretch added
    // after them keeps them next to the name rather than pushed to the far right.
    for (Badge* badge : {orphanBadge_, disabledBadge_}) {
        badge->setFont(AppFonts::font(8, QFont::Bold));
        nameRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
    orphanBadge_->setToolTip(kOrphanedHelp);
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    detail_ = new ElidedText(Qt::ElideMiddle, this);
    // With the Ignored policy, a long path never widens the row. It is cut in the middle so that
    // both ends of the path stay readable.
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    detail_->setFont(AppFonts::font(10.5));
    detail_->setColor(SystemColors::opacity(ColorPalette::subtleText(), 0.7));
    texts->addWidget(detail_);
    row->addLayout(texts, 1);

    action_ = new CircleButton(this);
    // Hidden until setHovered shows it for a row whose Look offers an action.
    action_->hide();
    row->addWidget(action_, 0, Qt::AlignVCenter);
    // The click is forwarded without saying which action it was. The owner knows that from the
    // Look it handed in.
    connect(action_, &QAbstractButton::clicked, this, &StartupItemRow::actionRequested);

    toggle_ = new ToggleSwitch(ToggleSwitch::ControlSize::Mini, ColorPalette::accent(), true, this);
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
    // The switch's request is forwarded with the state it asks for.
    connect(toggle_, &ToggleSwitch::toggleRequested, this, &StartupItemRow::toggleRequested);
}

void StartupItemRow::setLook(const Look& look, bool hovered, bool busy)
{
    // A reused row that now shows another item puts its switch there at once.
    const bool sameItem = look.title == look_.title && look.detail == look_.detail;
    // Title and detail are compared rather than the id, because each scan and each login-app
    // change mints new ids. The flag goes to both the switch and the card emphasis.
    look_ = look;
    tile_->setIcon(look.icon);
    tile_->setColor(look.color);
    tile_->setDimmed(look.dimmed);
    title_->setText(look.title);
    // A disabled record's name is greyed while the DISABLED badge shows. For an orphan, too, the
    // badge and the title colour follow isEnabled.
    title_->setColor(look.isEnabled ? ColorPalette::primaryText() : ColorPalette::subtleText());
    orphanBadge_->setVisible(look.isOrphaned);
    orphanBadge_->setToolTip(look.orphanHelp);
    disabledBadge_->setVisible(!look.isEnabled);
    detail_->setText(look.detail);
    action_->setAction(look.action);
    toggle_->setToolTip(look.switchHelp);
    toggle_->setOn(look.isEnabled, sameItem);
    // An orphan gets an orange tint on the card, and any other record gets none.
    setTint(look.isOrphaned ? std::optional<QColor>(SystemColors::orange()) : std::nullopt);
    setEmphasized(look.isOrphaned, sameItem);
    // Hover and busy are applied last, so that setHovered reads the Look just stored in look_.
    setHovered(hovered);
    setBusy(busy);
}

void StartupItemRow::setHovered(bool hovered)
{
    hovered_ = hovered;
    // This reads look_, so a row whose Look offers no action never shows the button, even while
    // hovered.
    action_->setVisible(hovered && look_.action != Action::none);
}

// Busy disables only the switch. The action button stays clickable.
void StartupItemRow::setBusy(bool busy) { toggle_->setEnabled(!busy); }

QAbstractButton* StartupItemRow::actionButton() const { return action_; }
QString StartupItemRow::detailText() const { return detail_->text(); }
QString StartupItemRow::titleText() const { return title_->text(); }
QColor StartupItemRow::titleColor() const { return title_->color(); }

bool StartupItemRow::showsBadge(const QString& text) const
{
    // Only the two badge texts are recognised, and any other text gives false. isHidden is used so
    // the answer still holds while the row itself is not on screen.
    if (text == kOrphanedBadge) return !orphanBadge_->isHidden();
    if (text == kDisabledBadge) return !disabledBadge_->isHidden();
    return false;
}

// The row only reports hover. The owner decides what to do and calls setHovered.
void StartupItemRow::enterEvent(QEnterEvent*) { emit hoverChanged(true); }
void StartupItemRow::leaveEvent(QEvent*) { emit hoverChanged(false); }
