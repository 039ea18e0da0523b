/*
 * Builds the Maintenance screen and keeps it in step with the service. The constructor lays out a
 * header whose button calls runAll(), one task card per kind in allKinds() order, and a footer
 * note. Each card's own button calls the service's run() for its kind. The service's changed
 * signal drives refresh(), which copies the running set and the stored outcomes onto the cards.
 * runAll() chains one run per kind through StepSequence, handing each run the step's continuation
 * as its done callback so the next kind starts only when the previous call is over.
 */
#include "maintenance/MaintenanceView.h"

#include "foundation/ColorPalette.h"
#include "foundation/StepSequence.h"
#include "kit/AppFonts.h"
#include "kit/CardScrollArea.h"
#include "kit/ModuleHeader.h"
#include "kit/SymbolLine.h"
#include "kit/SymbolView.h"
#include "kit/SystemColors.h"
#include "kit/TaskCard.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
using Kind = MaintenanceService::MaintenanceTaskKind;

// Painted over the whole widget by paintEvent, behind the header and cards.
QColor background() { return QColor::fromRgbF(0.06f, 0.06f, 0.1f); }

// The key beside the title of a task that asks for the administrator password.
QWidget* keyBadge()
{
    // The badge is handed to the card at construction; only kinds whose presentation has
    // needsAdministrator set get one.
    auto* key = new SymbolView(QStringLiteral("key.fill"), 9, SystemColors::opacity(SystemColors::yellow(), 0.7));
    key->setToolTip(MaintenanceView::kKeyHelp);
    return key;
}
}  // namespace

// Each enumerator has its own case, so the fallback after the switch is reached only for a value
// outside the enum.
MaintenanceView::Presentation MaintenanceView::presentation(Kind kind)
{
    switch (kind) {
    case Kind::rebuildSpotlight:
        return {QStringLiteral("Rebuild Spotlight Index"),
                QStringLiteral("Re-indexes the startup disk. Fixes Spotlight finding nothing or missing recent files. "
                               "Indexing continues in the background for a while."),
                QStringLiteral("magnifyingglass.circle.fill"), SystemColors::blue(), true};
    case Kind::rebuildLaunchServices:
        return {QStringLiteral("Rebuild Launch Services"),
                QStringLiteral("Rebuilds the app database. Fixes duplicate entries in \"Open With\" menus and wrong app icons."),
                QStringLiteral("square.grid.3x3.fill"), SystemColors::purple(), false};
    case Kind::flushDNS:
        return {QStringLiteral("Flush DNS Cache"),
                QStringLiteral("Clears cached DNS lookups. Fixes websites not loading after network or VPN changes."),
                QStringLiteral("network"), SystemColors::cyan(), true};
    case Kind::reclaimPurgeable:
        return {QStringLiteral("Reclaim Purgeable Space"),
                QStringLiteral("Thins local Time Machine snapshots so purgeable space becomes free space immediately."),
                QStringLiteral("externaldrive.fill.badge.minus"), SystemColors::orange(), false};
    case Kind::resetQuickLook:
        return {QStringLiteral("Reset QuickLook Cache"),
                QStringLiteral("Clears the thumbnail cache. Fixes stale or broken file previews in Finder."),
                QStringLiteral("eye.circle.fill"), SystemColors::green(), false};
    }
    // Empty texts, an invalid colour and needsAdministrator false, so such a kind would get a
    // blank card without a key badge.
    return {};
}

MaintenanceView::MaintenanceView(MaintenanceService& service, QWidget* parent) : QWidget(parent), service_(service)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new ModuleHeader(kTitle, kSubtitle, kRunAllLabel, QStringLiteral("play.fill"), false, SystemColors::cyan(),
                               [this] { runAll(); });
    layout->addWidget(header_);

    auto* scroll = new CardScrollArea(700, 14);
    for (Kind kind : MaintenanceService::allKinds()) {
        const Presentation p = presentation(kind);
        // The run button passes no done callback: a single run needs no continuation. `kind` is
        // captured by value, so each card keeps its own kind.
        auto* card = new TaskCard(
            p.symbol, p.tint, p.title,
            {{p.description, AppFonts::font(10.5), SystemColors::opacity(ColorPalette::subtleText(), 0.7)}}, kRunLabel,
            QStringLiteral("play.fill"), kRunningLabel, [this, kind] { service_.run(kind); },
            p.needsAdministrator ? keyBadge() : nullptr);
        // cards_ is a map keyed by kind, so refresh() walks the cards in enum order, independent
        // of insertion order.
        cards_[kind] = card;
        scroll->column()->addWidget(card);
    }
    scroll->column()->addSpacing(4);
    scroll->column()->addWidget(footerNote(QStringLiteral("info.circle"), kFooter));
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);

    // `this` as the context ends the connection when the view is destroyed, so the service never
    // calls into a deleted view.
    connect(&service_, &MaintenanceService::changed, this, [this] { refresh(); });
    // The view is created each time the module is shown, so this first refresh shows tasks already
    // running and outcomes of earlier runs.
    refresh();
}

void MaintenanceView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), background()); }

void MaintenanceView::refresh()
{
    for (const auto& [kind, card] : cards_) {
        card->setBusy(service_.isRunning(kind));
        const auto found = service_.outcomes().find(kind);
        // A kind that has never run has no outcome; nullopt clears any result the card shows.
        if (found == service_.outcomes().end()) {
            card->setResult(std::nullopt);
            continue;
        }
        const bool failed = !found->second.isSuccess();
        // Failures get kFailureLines (2) as the last field and successes 0.
        card->setResult(TaskCard::Result{failed, found->second.message, failed ? kFailureLines : 0});
    }
}

void MaintenanceView::setRunningAll(bool running)
{
    // The flag and the header's scanning state are always set together, so the header shows
    // progress exactly while a Run All sequence is active.
    isRunningAll_ = running;
    header_->setScanning(running);
}

void MaintenanceView::runAll()
{
    // A second Run All while one is under way is ignored rather than starting a parallel sequence.
    if (isRunningAll_) return;
    setRunningAll(true);
    std::vector<StepSequence::Step> steps;
    // The steps capture the service, not the view, so they never touch the view and the sequence
    // can go on after the screen is gone.
    MaintenanceService* service = &service_;
    for (Kind kind : MaintenanceService::allKinds())
        steps.push_back([service, kind](std::function<void()> next) { service->run(kind, std::move(next)); });
    // The QPointer turns null if the view has been destroyed before the last step ends; the
    // completion then does nothing.
    StepSequence::run(std::move(steps), [view = QPointer<MaintenanceView>(this)] {
        if (view) view->setRunningAll(false);
    });
}
