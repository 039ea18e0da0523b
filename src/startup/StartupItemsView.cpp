/*
 * The Startup screen: a header with the item count, an orphan warning with its disable-all button,
 * a busy spinner and settings and refresh buttons, then an error row and a stacked content area.
 * That area shows a large spinner during the first scan and otherwise a scroll column with the
 * login-apps head, one section per login-app kind and one per job domain. Every widget is built
 * once in the constructor. sync, connected to the service's changed signal, redraws everything
 * from the service's published state and adds or deletes row widgets so each section has one row
 * per record. Rows report hover, toggles and actions by the id of the look they show, and actOnRow
 * looks that id up in the service's current lists before acting.
 */
#include "startup/StartupItemsView.h"

#include "foundation/Clock.h"
#include "foundation/ColorPalette.h"
#include "foundation/RelativeDateFormatter.h"
#include "kit/AppFonts.h"
#include "kit/CapsuleActionButton.h"
#include "kit/ModuleCard.h"
#include "kit/ModuleContentColumn.h"
#include "kit/PlainLabel.h"
#include "kit/ResultToastModifier.h"
#include "kit/SpinnerView.h"
#include "kit/SymbolView.h"
#include "kit/SystemColors.h"
#include "kit/ToggleSwitch.h"
#include "platform/FileRevealer.h"
#include "scanner/PlainSymbolButton.h"
#include "startup/StartupItemRow.h"
#include "startup/StartupItemsService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <map>

namespace {

// The section titles: small bold capitals, spaced out, faint.
QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    QFont font = AppFonts::font(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return plainLabel(text.toUpper(), font, SystemColors::opacity(ColorPalette::subtleText(), 0.5), parent);
}

// A horizontal layout with no margins and the given spacing, used for the header's stats line and
// for each section's title row.
QHBoxLayout* row(int spacing)
{
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

// sync calls this with the service's working state on every change, so the faded 0.4 accent always
// matches the disabled state that sync sets on the Update button at the same time.
PlainSymbolButton::Look updateLook(bool busy)
{
    PlainSymbolButton::Look look;
    look.symbolPointSize = 8;
    look.font = AppFonts::font(10, QFont::Medium);
    look.spacing = 3;
    look.padH = 0;
    look.padV = 0;
    // A disabled plain button shows its label faded.
    look.content = SystemColors::opacity(ColorPalette::accent(), busy ? 0.4 : 0.8);
    return look;
}

}  // namespace

// All widgets that sync touches are created before changed is connected and sync runs once, so the
// first draw already reflects the service's state at construction.
StartupItemsView::StartupItemsView(StartupItemsService& service, QWidget* parent) : QWidget(parent), service_(service)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* header = buildHeader();
    column->addWidget(header);

    // Hidden by sync whenever the service has no lastError; it then shows the sentence in red
    // beside a warning symbol.
    errorRow_ = new QWidget(this);
    auto* errorLayout = new QHBoxLayout(errorRow_);
    errorLayout->setContentsMargins(24, 0, 24, 8);
    errorLayout->setSpacing(6);
    errorLayout->addWidget(new SymbolView(kWarningIcon, 10, SystemColors::red(), errorRow_), 0, Qt::AlignVCenter);
    errorText_ = plainLabel(QString(), AppFonts::font(11), SystemColors::opacity(SystemColors::red(), 0.8), errorRow_);
    errorText_->setWordWrap(true);
    // Caps the error text at two lines of its own font, so a long failure sentence cannot push the
    // content area further down.
    errorText_->setMaximumHeight(2 * QFontMetrics(errorText_->font()).lineSpacing());
    errorLayout->addWidget(errorText_, 1);
    column->addWidget(errorRow_);

    auto* contentHolder = new QWidget(this);
    // Two pages only, firstScan_ and scroll_; sync picks between them on every change.
    content_ = new QStackedLayout(contentHolder);
    firstScan_ = new QWidget(contentHolder);
    auto* firstLayout = new QVBoxLayout(firstScan_);
    firstLayout->addStretch(1);
    firstLayout->addWidget(new SpinnerView(Spinner::ControlSize::Large, QColor(255, 255, 255, 150), firstScan_), 0,
                           Qt::AlignHCenter);
    firstLayout->addStretch(1);
    content_->addWidget(firstScan_);

    // The column's order is fixed: the login-apps head, then the kinds in allKinds order, then the
    // domains in allDomains order; sectionTitles and rows walk the sections in this same order.
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(18);
    listLayout->addWidget(buildLoginAppsHead());
    for (BackgroundLoginItem::Kind kind : BackgroundLoginItem::allKinds()) {
        // Sections are stored at the enum's underlying value, the same index sync uses to find the
        // section when it fills it.
        Section& s = kindSections_[static_cast<size_t>(kind)];
        s = buildSection(BackgroundLoginItem::rawValue(kind), false);
        listLayout->addWidget(s.box);
    }
    for (StartupItem::Domain domain : StartupItem::allDomains()) {
        Section& s = domainSections_[static_cast<size_t>(domain)];
        // Every domain except userAgent gets the faint yellow key mark, with kAdminHelp as its
        // tooltip.
        s = buildSection(StartupItem::rawValue(domain), domain != StartupItem::Domain::userAgent);
        listLayout->addWidget(s.box);
    }
    listLayout->addStretch(1);
    scroll_ = new QScrollArea(contentHolder);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    // With the viewport and column not filling their backgrounds, the dark fill from paintEvent
    // shows behind the list.
    scroll_->viewport()->setAutoFillBackground(false);
    QWidget* columnWidget = moduleContentColumn(list, kMaxWidth);
    columnWidget->setAutoFillBackground(false);
    scroll_->setWidget(columnWidget);
    content_->addWidget(scroll_);
    column->addWidget(contentHolder, 1);

    // The toast starts with the service's current lastError; after that, sync passes each new
    // value through setMessage.
    toast_ = new ResultToastModifier(this, service_.lastError(), kWarningIcon, SystemColors::orange());
    connect(&service_, &StartupItemsService::changed, this, &StartupItemsView::sync);
    sync();
}

StartupItemsView::~StartupItemsView() = default;

QWidget* StartupItemsView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(24, 24, 24, 14);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(plainLabel(kTitle, AppFonts::font(22, QFont::Bold), ColorPalette::primaryText(), header));
    auto* stats = row(8);
    count_ = plainLabel(QString(), AppFonts::font(12), ColorPalette::subtleText(), header);
    stats->addWidget(count_, 0, Qt::AlignVCenter);
    orphanBanner_ = new QWidget(header);
    auto* banner = new QHBoxLayout(orphanBanner_);
    banner->setContentsMargins(0, 0, 0, 0);
    banner->setSpacing(4);
    banner->addWidget(new SymbolView(kWarningIcon, 9, SystemColors::orange(), orphanBanner_), 0, Qt::AlignVCenter);
    orphanText_ = plainLabel(QString(), AppFonts::font(11, QFont::Medium), SystemColors::orange(), orphanBanner_);
    banner->addWidget(orphanText_, 0, Qt::AlignVCenter);
    stats->addWidget(orphanBanner_, 0, Qt::AlignVCenter);
    // Calls disableAllOrphaned with no completion callback; progress shows only through setBusy,
    // which sync drives from isWorking.
    disableOrphans_ = new CapsuleActionButton(kDisableOrphans, QStringLiteral("bolt.slash.fill"), kDisablingOrphans,
                                              SystemColors::orange(), false, [this] { service_.disableAllOrphaned(); },
                                              header);
    stats->addWidget(disableOrphans_, 0, Qt::AlignVCenter);
    stats->addStretch(1);
    titles->addLayout(stats);
    layout->addLayout(titles, 1);

    // Shown by sync only while the service reports work in progress.
    busy_ = new SpinnerView(Spinner::ControlSize::Small, QColor(255, 255, 255, 150), header);
    layout->addWidget(busy_, 0, Qt::AlignTop);

    PlainSymbolButton::Look settingsLook;
    settingsLook.symbolPointSize = 10;
    settingsLook.font = AppFonts::font(11, QFont::Medium);
    settingsLook.spacing = 4;
    settingsLook.padH = 10;
    settingsLook.padV = 5;
    settingsLook.content = ColorPalette::secondaryText();
    settingsLook.fill = SystemColors::opacity(Qt::white, 0.06);
    settings_ = new PlainSymbolButton(QStringLiteral("gearshape"), kSettingsButton, settingsLook,
                                      [this] { service_.openLoginItemsSettings(); }, header);
    layout->addSpacing(10);
    layout->addWidget(settings_, 0, Qt::AlignTop);

    PlainSymbolButton::Look refreshLook;
    refreshLook.symbolPointSize = 12;
    refreshLook.font = AppFonts::font(12);
    refreshLook.spacing = 0;
    refreshLook.padH = 0;
    refreshLook.padV = 3;
    refreshLook.content = ColorPalette::subtleText();
    // A manual scan passes no context and no callback, unlike the scan started in showEvent.
    refresh_ = new PlainSymbolButton(QStringLiteral("arrow.clockwise"), QString(), refreshLook,
                                     [this] { service_.scan(); }, header);
    layout->addSpacing(8);
    layout->addWidget(refresh_, 0, Qt::AlignTop);
    return header;
}

// Holds two alternatives that sync shows one at a time: the placeholder card while the login-app
// list is empty, and the refresh bar with its as-of date once it has entries. Both the Load and
// Update buttons call refreshLoginApps.
QWidget* StartupItemsView::buildLoginAppsHead()
{
    auto* head = new QWidget;
    auto* layout = new QVBoxLayout(head);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    placeholder_ = new QWidget(head);
    auto* p = new QVBoxLayout(placeholder_);
    p->setContentsMargins(0, 0, 0, 0);
    p->setSpacing(8);
    p->addWidget(sectionTitle(kLoginAppsHeading, placeholder_));
    auto* cardContent = new QWidget;
    auto* cardRow = new QHBoxLayout(cardContent);
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->setSpacing(12);
    cardRow->addWidget(new SymbolView(QStringLiteral("app.badge"), 16, SystemColors::opacity(ColorPalette::accent(), 0.6),
                                      cardContent),
                       0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(kPlaceholderTitle, AppFonts::font(12, QFont::Medium), ColorPalette::primaryText(), cardContent));
    QLabel* detail = plainLabel(kPlaceholderText, AppFonts::font(10.5), ColorPalette::subtleText(), cardContent);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    cardRow->addLayout(texts, 1);
    loadLoginApps_ = new CapsuleActionButton(kLoadLoginApps, QStringLiteral("app.badge"), kLoadingLoginApps,
                                             ColorPalette::accent(), false, [this] { service_.refreshLoginApps(); },
                                             cardContent);
    cardRow->addWidget(loadLoginApps_, 0, Qt::AlignVCenter);
    p->addWidget(moduleCard(cardContent, std::nullopt, false));
    layout->addWidget(placeholder_);

    refreshBar_ = new QWidget(head);
    auto* bar = new QHBoxLayout(refreshBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(6);
    asOf_ = plainLabel(QString(), AppFonts::font(10), SystemColors::opacity(ColorPalette::subtleText(), 0.6), refreshBar_);
    bar->addWidget(asOf_, 0, Qt::AlignVCenter);
    update_ = new PlainSymbolButton(QStringLiteral("arrow.clockwise"), kUpdate, updateLook(false),
                                    [this] { service_.refreshLoginApps(); }, refreshBar_);
    update_->setToolTip(kUpdateHelp);
    bar->addWidget(update_, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    layout->addWidget(refreshBar_);
    return head;
}

// Builds an empty section: a title row and a row layout that fillSection fills later. The box has
// no parent until the constructor adds it to the list layout.
StartupItemsView::Section StartupItemsView::buildSection(const QString& title, bool adminKey)
{
    Section s;
    s.box = new QWidget;
    auto* layout = new QVBoxLayout(s.box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* titleRow = row(6);
    s.title = sectionTitle(title, s.box);
    titleRow->addWidget(s.title, 0, Qt::AlignVCenter);
    if (adminKey) {
        auto* key = new SymbolView(QStringLiteral("key.fill"), 8, SystemColors::opacity(SystemColors::yellow(), 0.5), s.box);
        key->setToolTip(kAdminHelp);
        titleRow->addWidget(key, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    layout->addLayout(titleRow);
    s.rows = new QVBoxLayout;
    s.rows->setContentsMargins(0, 0, 0, 0);
    s.rows->setSpacing(8);
    layout->addLayout(s.rows);
    return s;
}

// Each handler reads the row's look when the signal fires, not when it is wired, because
// fillSection reuses a row for whatever record now sits at its index.
void StartupItemsView::wireRow(StartupItemRow* r)
{
    connect(r, &StartupItemRow::hoverChanged, this, [this, r](bool entered) { setHovered(r->currentLook().id, entered); });
    connect(r, &StartupItemRow::toggleRequested, this, [this, r](bool on) { actOnRow(r, on); });
    connect(r, &StartupItemRow::actionRequested, this, [this, r] { actOnRow(r, std::nullopt); });
}

void StartupItemsView::setHovered(const QUuid& id, bool entered)
{
    // Leaving any row clears the hover, whichever row it names by then.
    if (entered) hoveredItem_ = id;
    else hoveredItem_.reset();
    // Every row in every section is restyled, so only a row whose current id matches the stored
    // one shows as hovered.
    for (StartupItemRow* r : rows()) r->setHovered(hoveredItem_ && *hoveredItem_ == r->currentLook().id);
}

// An empty toggleTo means the row's action button was pressed. Jobs are searched first; if the id
// is in neither list because the record vanished since it was drawn, nothing happens.
void StartupItemsView::actOnRow(StartupItemRow* r, std::optional<bool> toggleTo)
{
    // The record as drawn.
    const QUuid id = r->currentLook().id;
    for (const StartupItem& job : service_.items()) {
        if (job.id != id) continue;
        if (!toggleTo) service_.remove(job);
        else if (*toggleTo) service_.enable(job);
        else service_.disable(job);
        return;
    }
    // For a login app, a toggle goes to setLoginApp; the action reveals its executable in the file
    // manager, or does nothing when no path is known.
    for (const BackgroundLoginItem& app : service_.backgroundItems()) {
        if (app.id != id) continue;
        if (toggleTo) service_.setLoginApp(app, *toggleTo);
        else if (app.executablePath) FileRevealer::shared().reveal(*app.executablePath);
        return;
    }
}

// Hides the section when it has no records, grows or shrinks the row list at its end, then
// restyles row i with record i. For example, with 3 rows and 1 record, the last two rows are
// removed and the first gets the record's look. Records are only read to build each look; rows
// keep the look, not the pointer.
template <class Record>
void StartupItemsView::fillSection(Section& section, const std::vector<const Record*>& records)
{
    section.box->setVisible(!records.empty());
    const bool busy = service_.isWorking();
    while (section.rowWidgets.size() < records.size()) {
        auto* r = new StartupItemRow(section.box);
        wireRow(r);
        section.rows->addWidget(r);
        section.rowWidgets.push_back(r);
    }
    // Rows are hidden at once but deleted through deleteLater, so a row whose own signal led to
    // this sync is not destroyed while its handler is still running.
    while (section.rowWidgets.size() > records.size()) {
        StartupItemRow* r = section.rowWidgets.back();
        section.rowWidgets.pop_back();
        section.rows->removeWidget(r);
        r->hide();
        r->deleteLater();
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const StartupItemRow::Look look = StartupItemRow::look(*records[i]);
        // Every row is given the service's busy state along with its look.
        section.rowWidgets[i]->setLook(look, hoveredItem_ && *hoveredItem_ == look.id, busy);
    }
}

void StartupItemsView::sync()
{
    const bool working = service_.isWorking();
    const int orphans = service_.orphanedCount();
    count_->setText(kCountFormat.arg(service_.totalCount()));
    // The warning and its disable-all button appear together, only when at least one orphan
    // exists.
    orphanBanner_->setVisible(orphans >= 1);
    disableOrphans_->setVisible(orphans >= 1);
    orphanText_->setText(kOrphanFormat.arg(orphans));
    disableOrphans_->setBusy(working);
    loadLoginApps_->setBusy(working);
    busy_->setVisible(working);

    errorRow_->setVisible(service_.lastError().has_value());
    errorText_->setText(service_.lastError().value_or(QString()));
    toast_->setMessage(service_.lastError());

    // The big spinner replaces the list only while a scan runs and nothing is counted yet; later
    // scans keep the list on screen and show only the header spinner.
    const bool firstScan = service_.isScanning() && service_.totalCount() == 0;
    content_->setCurrentWidget(firstScan ? firstScan_ : static_cast<QWidget*>(scroll_));

    const bool noApps = service_.backgroundItems().empty();
    placeholder_->setVisible(noApps);
    refreshBar_->setVisible(!noApps);
    const std::optional<Date>& date = service_.btmRefreshDate();
    asOf_->setVisible(date.has_value());
    // The text is set only when a date exists; without one the label is hidden and keeps its old
    // text.
    if (date) asOf_->setText(kAsOfPrefix + RelativeDateFormatter::named(*date, Clock::shared().now()));
    update_->setEnabled(!working);
    update_->setLook(updateLook(working));

    for (BackgroundLoginItem::Kind kind : BackgroundLoginItem::allKinds()) {
        std::vector<const BackgroundLoginItem*> apps;
        for (const BackgroundLoginItem& app : service_.backgroundItems())
            if (app.kind == kind) apps.push_back(&app);
        fillSection(kindSections_[static_cast<size_t>(kind)], apps);
    }
    for (StartupItem::Domain domain : StartupItem::allDomains()) {
        std::vector<const StartupItem*> jobs;
        for (const StartupItem& job : service_.items())
            if (job.domain == domain) jobs.push_back(&job);
        fillSection(domainSections_[static_cast<size_t>(domain)], jobs);
    }
}

// Spontaneous show events come from the window system, so only a show the application itself
// causes starts a scan, passing this view as the scan's context.
void StartupItemsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) service_.scan(this);
}

void StartupItemsView::paintEvent(QPaintEvent*)
{
    // Every paint fills the whole view with one fixed dark color.
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0.06f, 0.06f, 0.10f));
}

// These read back what sync set. isHidden is used rather than isVisible, so the answers do not
// depend on whether the view's ancestors are shown.
bool StartupItemsView::showsFirstScanIndicator() const { return content_->currentWidget() == firstScan_; }
bool StartupItemsView::showsBusyIndicator() const { return !busy_->isHidden(); }
bool StartupItemsView::showsLoginAppsPlaceholder() const { return !placeholder_->isHidden(); }

std::optional<QString> StartupItemsView::errorLine() const
{
    if (errorRow_->isHidden()) return std::nullopt;
    return errorText_->text();
}

QString StartupItemsView::countText() const { return count_->text(); }

std::optional<QString> StartupItemsView::orphanBanner() const
{
    if (orphanBanner_->isHidden()) return std::nullopt;
    return orphanText_->text();
}

QString StartupItemsView::refreshBarText() const
{
    // Empty when either the bar or its date label is hidden.
    if (refreshBar_->isHidden() || asOf_->isHidden()) return {};
    return asOf_->text();
}

// The titles of the sections that currently have records, in display order: login-app kinds first,
// then job domains.
QStringList StartupItemsView::sectionTitles() const
{
    QStringList titles;
    for (const Section& s : kindSections_)
        if (!s.box->isHidden()) titles << s.title->text();
    for (const Section& s : domainSections_)
        if (!s.box->isHidden()) titles << s.title->text();
    return titles;
}

std::vector<StartupItemRow*> StartupItemsView::rows() const
{
    std::vector<StartupItemRow*> all;
    for (const Section& s : kindSections_) all.insert(all.end(), s.rowWidgets.begin(), s.rowWidgets.end());
    for (const Section& s : domainSections_) all.insert(all.end(), s.rowWidgets.begin(), s.rowWidgets.end());
    return all;
}

// The first row whose current look carries this id, or nullptr when no row shows it.
StartupItemRow* StartupItemsView::rowFor(const QUuid& id) const
{
    for (StartupItemRow* r : rows())
        if (r->currentLook().id == id) return r;
    return nullptr;
}
