/*
 * Shows the developer cleanup screen: a header with a scan button, and one of three bodies, which
 * are a scanning placeholder, an empty state and a list with one card per tool kind. All cards are
 * built once and hidden. refresh runs on every `changed` from the service: it shows the installed
 * tools' cards, copies each tool's detail, busy flag and last result into its card, and switches
 * the body, animating the switch only after the first call while the view is visible. A card's
 * button prunes that tool, while clean all chains prunes of every installed tool through a step
 * sequence.
 */
#include "devcleanup/DevCleanupView.h"

#include "foundation/ColorPalette.h"
#include "foundation/StepSequence.h"
#include "kit/AppFonts.h"
#include "kit/CapsuleActionButton.h"
#include "kit/CardScrollArea.h"
#include "kit/FadeIn.h"
#include "kit/HeaderStat.h"
#include "kit/CapsuleLabelButton.h"
#include "kit/ModuleHeader.h"
#include "kit/ScanningPulseView.h"
#include "kit/SlideFade.h"
#include "kit/SymbolLine.h"
#include "kit/SymbolView.h"
#include "kit/SystemColors.h"
#include "kit/TaskCard.h"
#include "kit/TextBlock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
using Kind = DevCleanupService::Kind;

QColor background() { return QColor::fromRgbF(0.06f, 0.06f, 0.1f); }
Motion bodyMotion() { return Motion::spring(0.35, 0.85); }
Motion cardsMotion() { return Motion::spring(0.4, 0.85); }

QFont monospaced(double pointSize)
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    // The size is set in pixels despite the parameter's name, and clamped to at least 1 so a tiny
    // value never gives an invalid font size.
    f.setPixelSize(qMax(1, qRound(pointSize)));
    return f;
}

}  // namespace

// Title, symbol name, tint and a description of the command shown under each card; the description
// is display text only and does not decide what prune runs.
DevCleanupView::Presentation DevCleanupView::presentation(Kind kind)
{
    switch (kind) {
    case Kind::docker:
        return {QStringLiteral("Docker"), QStringLiteral("shippingbox.fill"), SystemColors::cyan(),
                QStringLiteral("docker system prune -f — removes stopped containers, dangling images and unused networks "
                               "(volumes are kept)")};
    case Kind::homebrew:
        return {QStringLiteral("Homebrew"), QStringLiteral("mug.fill"), SystemColors::orange(),
                QStringLiteral("brew cleanup — removes outdated formula versions and stale downloads")};
    case Kind::npm:
        return {QStringLiteral("npm"), QStringLiteral("cube.fill"), SystemColors::red(),
                QStringLiteral("npm cache clean --force — clears the npm download cache")};
    case Kind::simulators:
        return {QStringLiteral("Xcode Simulators"), QStringLiteral("iphone.gen3"), SystemColors::purple(),
                QStringLiteral("xcrun simctl delete unavailable — removes simulators for uninstalled runtimes")};
    }
    return {};
}

DevCleanupView::DevCleanupView(DevCleanupService& service, QWidget* parent) : QWidget(parent), service_(service)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The last argument is the scan button's action, which starts a detection directly.
    header_ = new ModuleHeader(kTitle, kSubtitle, kScanLabel, QStringLiteral("sparkle.magnifyingglass"), false,
                               SystemColors::orange(), [this] { service_.detect(); });
    layout->addWidget(header_);

    placeholder_ = new ScanningPulseView(QStringLiteral("hammer.fill"), kDetectingStatus, kDetectingCaption,
                                         SystemColors::orange());
    layout->addWidget(placeholder_, 1);

    empty_ = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new SymbolView(QStringLiteral("hammer"), 32, SystemColors::opacity(ColorPalette::subtleText(), 0.3)),
                           0, Qt::AlignHCenter);
    auto* emptyTitle = new TextBlock(kEmptyTitle, AppFonts::font(13, QFont::Medium), ColorPalette::secondaryText());
    auto* emptyMessage = new TextBlock(kEmptyMessage, AppFonts::font(11), ColorPalette::subtleText());
    for (TextBlock* text : {emptyTitle, emptyMessage}) {
        text->setCentered(true);
        emptyColumn->addWidget(text);
    }
    emptyColumn->addStretch(1);
    layout->addWidget(empty_, 1);

    // Every card is added now, hidden and in allKinds order, so refresh only has to change their
    // visibility.
    list_ = new CardScrollArea(700, 14);
    for (Kind kind : DevCleanupService::allKinds()) {
        const Presentation p = presentation(kind);
        auto* card = new TaskCard(
            p.symbol, p.tint, p.title,
            {{QString(), AppFonts::font(10.5), SystemColors::opacity(ColorPalette::subtleText(), 0.7)},
             {p.description, monospaced(9.5), SystemColors::opacity(ColorPalette::subtleText(), 0.45)}},
            kCleanLabel, QStringLiteral("sparkles"), kCleaningLabel, [this, kind] { service_.prune(kind); });
        card->hide();
        cards_[kind] = card;
        list_->column()->addWidget(card);
    }
    list_->column()->addSpacing(4);
    list_->column()->addWidget(footerNote(QStringLiteral("checkmark.shield"), kFooter));
    list_->column()->addStretch(1);
    layout->addWidget(list_, 1);

    connect(&service_, &DevCleanupService::changed, this, [this] { refresh(); });
    // This first refresh sets the body without animation, since firstRefresh_ is still set.
    refresh();
}

void DevCleanupView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), background()); }

void DevCleanupView::showEvent(QShowEvent* event)
{
    // Every showing of the module detects anew; a window coming back from the dock does not.
    if (!event->spontaneous()) service_.detect();
}

TaskCard* DevCleanupView::card(Kind kind) const
{
    // at would throw for a kind without a card, but the constructor gives every kind one; a tool
    // that is not installed returns null even though its card exists.
    TaskCard* c = cards_.at(kind);
    return service_.tool(kind).isInstalled ? c : nullptr;
}

std::vector<Kind> DevCleanupView::installedKinds() const
{
    std::vector<Kind> kinds;
    for (const auto& tool : service_.tools())
        if (tool.isInstalled) kinds.push_back(tool.kind);
    return kinds;
}

void DevCleanupView::refresh()
{
    const std::vector<Kind> installed = installedKinds();
    header_->setScanning(service_.isDetecting());
    const QString scanLabel = installed.empty() ? kScanLabel : kRescanLabel;
    header_->scanButton()->setContent(scanLabel, scanLabel, QStringLiteral("sparkle.magnifyingglass"), SystemColors::orange());

    // The accessory with the count and clean all exists exactly when some tool is installed. It is
    // rebuilt only when that changes, and the pointers are cleared so later calls skip it.
    if (installed.empty() != (accessory_ == nullptr)) {
        if (installed.empty()) {
            header_->setAccessory(nullptr);
            accessory_ = nullptr;
            count_ = nullptr;
            cleanAll_ = nullptr;
        } else {
            accessory_ = new QWidget;
            auto* row = new QHBoxLayout(accessory_);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(14);
            count_ = new HeaderStat(QString::number(installed.size()), kToolsCaption, SystemColors::orange());
            cleanAll_ = new CapsuleActionButton(kCleanAllLabel, QStringLiteral("sparkles"), kCleaningLabel,
                                                SystemColors::orange(), isCleaningAll_, [this] { cleanAll(); });
            row->addWidget(count_, 0, Qt::AlignVCenter);
            row->addWidget(cleanAll_, 0, Qt::AlignVCenter);
            header_->setAccessory(accessory_);
        }
    }
    if (count_) count_->setValue(QString::number(installed.size()));

    // Cards come and go with a change in the number of tools, where the list can be seen.
    const bool cardsMove = installed.size() != installedCount_ && list_->isVisible();
    installedCount_ = installed.size();
    for (const auto& tool : service_.tools()) {
        TaskCard* c = cards_.at(tool.kind);
        // isInstalled equal to isHidden means the card's visibility is out of date, for example an
        // installed tool whose card is still hidden.
        if (tool.isInstalled == c->isHidden()) showCard(c, tool.isInstalled, cardsMove);
        c->setLineText(0, tool.detail);
        c->setBusy(tool.isRunning);
        if (tool.lastOutput) c->setResult(TaskCard::Result{tool.lastFailed, *tool.lastOutput, kResultLines});
        else c->setResult(std::nullopt);
    }

    // Any installed tool shows the list, even during a detection; otherwise a running detection
    // shows the placeholder and a finished one shows the empty state.
    const Body body = !installed.empty() ? Body::list : service_.isDetecting() ? Body::detecting : Body::empty;
    // Nothing to switch unless the body changed, except on the first call, which must set the
    // visibility of all three.
    if (body == body_ && !firstRefresh_) return;
    const bool animated = !firstRefresh_ && isVisible();
    firstRefresh_ = false;
    QWidget* leaving = bodyWidget(body_);
    body_ = body;
    QWidget* shown = bodyWidget(body_);
    // The list rises from and sinks to the bottom edge while fading; the placeholder and the empty
    // state only fade.
    if (animated) LeavingPicture::leave(leaving, bodyMotion(), leaving == list_ ? leaving->height() : 0);
    // Exactly one body widget stays visible.
    for (QWidget* w : {static_cast<QWidget*>(placeholder_), empty_, static_cast<QWidget*>(list_)}) w->setVisible(w == shown);
    if (!animated) return;
    if (shown != list_) {
        FadeIn::start(shown, bodyMotion());
        return;
    }
    layout()->activate();  // the list's height is where it rises from
    SlideFadeEffect::enter(list_, bodyMotion(), list_->height());
}

QWidget* DevCleanupView::bodyWidget(Body body) const
{
    switch (body) {
    case Body::detecting: return placeholder_;
    case Body::empty: return empty_;
    case Body::list: return list_;
    }
    // Reached only for a value outside the enum.
    return list_;
}

void DevCleanupView::showCard(TaskCard* card, bool show, bool animated)
{
    // A leaving card is animated out before it is hidden; an entering card is animated after it is
    // shown, from its size-hint height.
    if (animated && !show) LeavingPicture::leave(card, cardsMotion(), card->height());
    card->setVisible(show);
    if (animated && show) SlideFadeEffect::enter(card, cardsMotion(), card->sizeHint().height());
}

void DevCleanupView::setCleaningAll(bool cleaning)
{
    isCleaningAll_ = cleaning;
    if (cleanAll_) cleanAll_->setBusy(cleaning);
}

void DevCleanupView::cleanAll()
{
    // A second tap during a clean-all does nothing.
    if (isCleaningAll_) return;
    setCleaningAll(true);
    std::vector<StepSequence::Step> steps;
    DevCleanupService* service = &service_;
    // The kinds are fixed at the moment of the tap, so a tool found later is not added to this
    // clean-all.
    for (Kind kind : installedKinds())
        steps.push_back([service, kind](std::function<void()> next) { service->prune(kind, std::move(next)); });
    // The view may be destroyed before the chain ends; the QPointer turns the final callback into
    // a no-op in that case.
    StepSequence::run(std::move(steps), [view = QPointer<DevCleanupView>(this)] {
        if (view) view->setCleaningAll(false);
    });
}
