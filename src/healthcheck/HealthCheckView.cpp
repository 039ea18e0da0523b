/*
 * Builds the health check screen and keeps it in step with HealthScoreService. HealthCheckView
 * listens to the service's changed signal. Its sync method works out the state (intro, scanning or
 * result) from the score and the scanning flag, updates the header button and stat, and rebuilds
 * the swapped state content only when contentKey changes. rebuildContent moves the old hero, cards
 * and tips out with motion. It then builds a new hero and, for a result, the breakdown cards in a
 * three-column grid and the tips section. While a check runs, syncScanning pushes the service's
 * progress into the gauge, a rolling HealthStepLabel and one HealthChecklistRow per area; each row
 * blends its pending, current and done looks through two animated values.
 */
#include "healthcheck/HealthCheckView.h"

#include "foundation/ColorPalette.h"
#include "foundation/RelativeDateFormatter.h"
#include "healthcheck/HealthHeroCard.h"
#include "healthcheck/HealthReportsSection.h"
#include "healthcheck/HealthTint.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/FadeIn.h"
#include "kit/HeaderStat.h"
#include "kit/ModuleHeader.h"
#include "kit/NumericTextRoll.h"
#include "kit/CapsuleLabelButton.h"
#include "kit/PaintedButton.h"
#include "kit/PlainLabel.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/SlideFade.h"
#include "kit/SpeedometerGauge.h"
#include "kit/SpinnerView.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"

#include <QGridLayout>
#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {
using Service = HealthScoreService;

// Painted over the whole view by paintEvent; the scroll viewport and content are left unfilled so
// this shows through.
QColor backdrop() { return QColor::fromRgbF(0.06f, 0.06f, 0.10f); }
// The motion for every view that appears or leaves when rebuildContent swaps the state content.
Motion stateMotion() { return Motion::spring(0.4, 0.85); }
// The motion for a checklist row's colour blend and its spinner when the row changes state.
Motion checklistMotion() { return Motion::spring(0.35, 0.8); }

// A result view rises by its own height, as it will be laid out at `width`.
qreal riseOf(QWidget* view, int width)
{
    // Prefers heightForWidth so that wrapped text is counted at the width the view will get; other
    // views fall back to their size hint's height.
    return view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
}

// The intro card's name font; paintEvent draws the name with it.
QFont nameFont() { return AppFonts::font(11.5, QFont::DemiBold); }
QFont blurbFont() { return AppFonts::font(9.5); }

// An area of the introduction: its tile and name over the blurb.
class IntroAreaCard : public QWidget {
public:
    // The icon and colour come from the service's style for the area name; the blurb is a child
    // TextBlock placed by resizeEvent.
    IntroAreaCard(const HealthCheckView::Area& area, QWidget* parent) : QWidget(parent), area_(area)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Height-for-width lets the intro grid give each row the height its wrapped blurbs need.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        const Service::Style look = Service::style(area.name);
        icon_ = look.icon;
        color_ = healthTintColor(look.color);
        blurb_ = new TextBlock(area.blurb, blurbFont(), SystemColors::opacity(ColorPalette::subtleText(), 0.7), 2, this);
    }
    bool hasHeightForWidth() const override { return true; }
    // Top margin 11, tile 26, gap 6, the blurb laid out 22 narrower (11 each side), bottom margin
    // 11. At width 180 the blurb wraps at 158, so the card is 54 plus the blurb's height.
    int heightForWidth(int width) const override { return 11 + 26 + 6 + blurb_->heightForWidth(width - 22) + 11; }
    QSize sizeHint() const override { return {180, heightForWidth(180)}; }

protected:
    // Places the blurb at y 43 and 22 narrower; this must match the sums in heightForWidth or the
    // blurb would overflow or leave a gap.
    void resizeEvent(QResizeEvent*) override { blurb_->setGeometry(11, 11 + 26 + 6, width() - 22, blurb_->heightForWidth(width() - 22)); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        p.fillPath(Shapes::continuousRoundedRect(box, 10), SystemColors::opacity(Qt::white, 0.02));
        p.setPen(QPen(SystemColors::opacity(color_, 0.1), 1));
        // strokeRect insets the box so that the 1 px line falls wholly inside the widget.
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(box, 1), 10));
        const QRectF tile(11, 11, 26, 26);
        HealthLook::paintTile(p, tile, 6, icon_, 12, color_, 0.14);
        p.setFont(nameFont());
        p.setPen(ColorPalette::primaryText());
        // The name starts 7 px right of the tile and is centred on the tile's height.
        p.drawText(QRectF(tile.right() + 7, tile.top(), width() - tile.right() - 18, tile.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, area_.name);
    }

private:
    HealthCheckView::Area area_;
    QString icon_;
    QColor color_;
    TextBlock* blurb_;
};

}  // namespace

// The running step's label: a new label rolls in over the old one.
class HealthStepLabel : public QWidget {
public:
    // The roll changes width while it animates, so each change asks the layout for a new size and
    // repaints.
    explicit HealthStepLabel(QWidget* parent) : QWidget(parent), roll_(new NumericTextRoll({}, this))
    {
        connect(roll_, &NumericTextRoll::changed, this, [this] {
            updateGeometry();
            update();
        });
    }
    void setText(const QString& text)
    {
        // The first text shows at once; each later one rolls in over the one before.
        if (roll_->text().isEmpty()) roll_->setTextImmediately(text);
        else roll_->setText(text, Motion::easeOut(0.2));
        updateGeometry();
        update();
    }
    QString text() const { return roll_->text(); }
    QSize sizeHint() const override
    {
        // Width follows the roll's current width, rounded up; height is one line of the label's
        // font.
        return {static_cast<int>(std::ceil(roll_->width(font()))), QFontMetrics(font()).height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        roll_->paint(p, rect(), Qt::AlignHCenter, font(), ColorPalette::secondaryText());
    }

private:
    // One font for both sizeHint and paintEvent, so the measured width matches what is drawn.
    static QFont font() { return AppFonts::font(12, QFont::Medium); }
    NumericTextRoll* roll_;
};

// syncScanning pairs the checklist rows, built in this order, with the service's components by
// index, so this order is what that pairing relies on.
const std::array<HealthCheckView::Area, 6>& HealthCheckView::areas()
{
    static const std::array<Area, 6> list = {{
        {Service::kDiskSpace, QStringLiteral("Free space on your startup disk")},
        {Service::kJunkFiles, QStringLiteral("Reclaimable caches and downloads")},
        {Service::kStartup, QStringLiteral("Orphaned login items slowing boot")},
        {Service::kPrivacy, QStringLiteral("Browsing traces and history piles")},
        {Service::kMemory, QStringLiteral("How much RAM is under pressure")},
        {Service::kUpkeep, QStringLiteral("How recently you cleaned up")},
    }};
    return list;
}

// The header sits above a scroll area. Inside it, stateColumn_ holds the content that
// rebuildContent swaps, with the report history and a stretch below it.
HealthCheckView::HealthCheckView(HealthScoreService& service, std::function<void(AppMode)> selectMode, QWidget* parent)
    : QWidget(parent), service_(service), selectMode_(std::move(selectMode))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header button starts a check the same way the intro button does.
    header_ = new ModuleHeader(kTitle, kSubtitle, kCheckNow, kGaugeIcon, false, SystemColors::mint(), [this] { startCheck(); },
                               nullptr, this);
    column->addWidget(header_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both scroll bars stay off; with a resizable widget the content follows the viewport's width,
    // which rebuildContent reads to size the rises.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    content_ = content;
    auto* scrollColumn = new QVBoxLayout(content);
    scrollColumn->setContentsMargins(24, 24, 24, 24);
    scrollColumn->setSpacing(20);
    stateColumn_ = new QVBoxLayout;
    stateColumn_->setContentsMargins(0, 0, 0, 0);
    stateColumn_->setSpacing(20);
    scrollColumn->addLayout(stateColumn_);
    // The reports section outlives every rebuild; sync only shows or hides it.
    reports_ = new HealthReportsSection(service_, content);
    scrollColumn->addWidget(reports_);
    scrollColumn->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);

    connect(&service_, &HealthScoreService::changed, this, &HealthCheckView::sync);
    // shownKey_ is still empty here, so this first build runs without motion.
    sync();
}

HealthCheckView::~HealthCheckView() = default;

void HealthCheckView::startCheck()
{
    // Queued, as a task would start: the click that asked for it returns first.
    QMetaObject::invokeMethod(&service_, [service = &service_] { service->scan(); }, Qt::QueuedConnection);
}

// Null when the header has no accessory or it is not a HeaderStat.
HeaderStat* HealthCheckView::headerStat() const { return qobject_cast<HeaderStat*>(header_->accessory()); }

// A hidden section counts as absent.
HealthReportsSection* HealthCheckView::reportsSection() const { return reports_->isHidden() ? nullptr : reports_; }

// These widgets exist only in some states, and rebuildContent resets them to null, so each
// accessor checks first.
QString HealthCheckView::stepText() const { return stepLabel_ ? stepLabel_->text() : QString(); }

double HealthCheckView::ctaPulse() const { return pulse_ ? pulse_->value() : 0.0; }

void HealthCheckView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), backdrop()); }

void HealthCheckView::sync()
{
    // The state is derived fresh on each change; scanning wins over an existing score, so a rescan
    // from a result shows the scanning state.
    const std::optional<int> score = service_.score();
    const bool scanning = service_.isScanning();
    state_ = scanning ? State::scanning : score ? State::result : State::intro;

    const QString label = score ? kCheckAgain : kCheckNow;
    // The label turns to "Check Again" once any score exists.
    header_->scanButton()->setContent(label, label, kGaugeIcon, SystemColors::mint());
    header_->setScanning(scanning);
    const std::optional<Date> last = service_.lastScanDate();
    // The stat needs a last scan date and no scan running; a missing score shows as 0.
    if (last && !scanning) {
        const QString value = QString::number(score.value_or(0));
        const QString caption = kLastCheckPrefix + RelativeDateFormatter(RelativeDateFormatter::Style::named).stringFromNow(*last);
        // An existing stat is updated in place rather than replaced.
        if (HeaderStat* stat = headerStat()) {
            stat->setValue(value);
            stat->setCaption(caption);
            stat->setTint(HealthLook::verdictColor(score));
        } else {
            header_->setAccessory(new HeaderStat(value, caption, HealthLook::verdictColor(score)));
        }
    } else if (header_->accessory()) {
        // Cleared while scanning or when there is no last scan.
        header_->setAccessory(nullptr);
    }

    // Hidden while scanning and when there are no reports.
    reports_->setVisible(!service_.reports().empty() && !scanning);

    const QString key = contentKey();
    // Progress during a scan leaves the key at "scanning", so it triggers no rebuild; only
    // syncScanning updates those views.
    if (key != shownKey_) {
        // What the screen shows when it is made comes without motion.
        const bool animate = !shownKey_.isEmpty();
        shownKey_ = key;
        rebuildContent(animate);
        // Set after the rebuild, because rebuildContent compares the state that was shown with the
        // new one.
        shownState_ = state_;
    }
    // Runs after any rebuild, so the gauge, step label and rows of a fresh scanning hero already
    // exist.
    if (state_ == State::scanning) syncScanning();
}

// What the state content shows; it is rebuilt only when this changes.
QString HealthCheckView::contentKey() const
{
    switch (state_) {
    case State::intro: return QStringLiteral("intro");
    case State::scanning: return QStringLiteral("scanning");
    case State::result: break;
    }
    // A result key joins the score, each component and tip id, the delta (0 when none) and the
    // last scan time to three decimals with '|'. A change in any of them rebuilds the content. The
    // score is present, because sync picks the result state only with a score.
    QStringList parts{QStringLiteral("result"), QString::number(*service_.score())};
    for (const auto& c : service_.components()) parts << c.id.toString();
    for (const auto& t : service_.tips()) parts << t.id.toString();
    parts << QString::number(service_.scoreDelta().value_or(0));
    if (service_.lastScanDate()) parts << QString::number(service_.lastScanDate()->secondsSinceReferenceDate(), 'f', 3);
    return parts.join(u'|');
}

std::vector<QWidget*> HealthCheckView::stateViews() const
{
    std::vector<QWidget*> views{hero_};
    for (const auto& [id, card] : cards_) views.push_back(card);
    if (tips_) views.push_back(tips_);
    return views;
}

// Swaps the state content. The intro and the running view fade; the result's hero, each card
// (known by its component) and the tips rise in from below as they fade in and sink away as they
// fade out. Between two results (a deleted report changes the change badge) only what comes or
// goes moves.
void HealthCheckView::rebuildContent(bool animate)
{
    // Between two results the hero goes without a picture and the new hero does not rise, so the
    // swap is not seen.
    const bool resultStays = shownState_ == State::result && state_ == State::result;
    const bool hadTips = tips_ != nullptr;
    const bool hasTips = state_ == State::result && !service_.tips().empty();
    const Motion motion = stateMotion();
    // Every picture is taken before anything goes: hiding a view lays out the others anew.
    std::vector<std::pair<QWidget*, bool>> going;  // view, leaves as a picture
    if (hero_) going.emplace_back(hero_, !resultStays);
    std::vector<std::pair<QUuid, QWidget*>> cards;
    // Cards are matched by component id. A kept card moves into the new list in the new component
    // order. An unknown id gets a null slot that is filled further down. What stays in cards_
    // belongs to components that are gone.
    if (state_ == State::result)
        for (const auto& component : service_.components()) {
            const auto kept = std::find_if(cards_.begin(), cards_.end(), [&](const auto& c) { return c.first == component.id; });
            if (kept != cards_.end()) {
                cards.push_back(*kept);
                cards_.erase(kept);
            } else {
                cards.emplace_back(component.id, nullptr);
            }
        }
    // Cards of vanished components, and every card when leaving the result, always leave as
    // pictures.
    for (const auto& [id, card] : cards_) going.emplace_back(card, true);
    // The tips widget is rebuilt every time; tipsStay only decides whether the old one leaves as a
    // picture and the new one rises.
    const bool tipsStay = resultStays && hadTips && hasTips;
    if (tips_) going.emplace_back(tips_, !tipsStay);
    // Result views sink by their own height; intro and scanning views leave with no offset.
    const bool resultLeaves = shownState_ == State::result;
    for (const auto& [view, pictured] : going)
        if (animate && pictured) LeavingPicture::leave(view, motion, resultLeaves ? view->height() : 0);
    for (const auto& entry : going) {
        entry.first->hide();
        // Hidden now and deleted once control returns to the event loop.
        entry.first->deleteLater();
    }
    cards_.clear();
    tips_ = nullptr;
    while (QLayoutItem* item = stateColumn_->takeAt(0)) delete item;  // the views stay children of content_

    // State-specific pointers and lists are reset, so the accessors report nothing until the new
    // hero fills them in.
    checkMyMac_ = nullptr;
    pulse_ = nullptr;
    gauge_ = nullptr;
    stepLabel_ = nullptr;
    checklist_.clear();
    tipButtons_.clear();
    summary_.clear();
    summaryBlock_ = nullptr;
    heroLines_.clear();
    breakdown_.clear();

    // The content's width less its 24 px side margins, at least 1 so that rises measured before
    // the first layout never use a zero or negative width.
    const int width = std::max(1, content_->width() - 48);
    std::vector<QWidget*> rising;
    switch (state_) {
    case State::intro: hero_ = introHero(); break;
    case State::scanning: hero_ = scanningHero(); break;
    case State::result: hero_ = resultHero(); break;
    }
    stateColumn_->addWidget(hero_);
    // The intro and scanning heroes only fade in; the result's views slide as well.
    if (state_ != State::result) {
        if (animate) FadeIn::start(hero_, motion);
    } else {
        // The result hero rises only when it comes from another state.
        if (!resultStays) rising.push_back(hero_);
        auto* grid = new QGridLayout;
        grid->setSpacing(12);
        // Three equal columns; component i goes to row i/3, column i%3, so index 4 lands in row 1,
        // column 1.
        for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);
        const auto& components = service_.components();
        for (size_t i = 0; i < components.size(); ++i) {
            // cards was built from the same component list, so it has one slot per component in
            // this order.
            auto& [id, card] = cards[i];
            if (!card) {
                card = breakdownCard(components[i]);
                rising.push_back(card);
            }
            grid->addWidget(card, static_cast<int>(i / 3), static_cast<int>(i % 3));
            // Records each card's points text and colour in component order for the breakdown
            // accessor.
            breakdown_.emplace_back(HealthLook::pointsText(components[i].points, components[i].maxPoints),
                                    HealthLook::ratioColor(components[i].points, components[i].maxPoints));
        }
        cards_ = std::move(cards);
        stateColumn_->addLayout(grid);
        if (hasTips) {
            tips_ = tipsSection();
            stateColumn_->addWidget(tips_);
            if (!tipsStay) rising.push_back(tips_);
        }
    }
    // Shows every current view, including those created without a parent and reparented through
    // the layout.
    for (QWidget* view : stateViews()) view->show();
    if (animate)
        for (QWidget* view : rising)  // a result does not change while it rises: each is drawn once
            SlideFadeEffect::enter(view, motion, riseOf(view, view == hero_ || view == tips_ ? width : width / 3),
                                   SlideFadeEffect::Content::still);
}

// --- Introduction -------------------------------------------------------------------------------

QWidget* HealthCheckView::introHero()
{
    auto* hero = new QWidget;
    auto* column = new QVBoxLayout(hero);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(22);

    // The gauge is created without a parent and handed to HealthGlowGauge, which is what the
    // column holds.
    gauge_ = new SpeedometerGauge(0, std::nullopt, 230);
    column->addWidget(new HealthGlowGauge(gauge_, QSize(320, 240), 320, SystemColors::mint(), 0.08, hero), 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* title = plainLabel(kIntroTitle, AppFonts::font(19, QFont::Bold), ColorPalette::primaryText(), hero);
    title->setAlignment(Qt::AlignHCenter);
    texts->addWidget(title);
    auto* text = new TextBlock(kIntroText, AppFonts::font(12), ColorPalette::subtleText(), 0, hero);
    text->setCentered(true);
    texts->addWidget(text);
    column->addLayout(texts);

    auto* grid = new QWidget(hero);
    // The area grid is capped at 640 px and centred by the stretches of gridRow.
    grid->setMaximumWidth(640);
    grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(10);
    // Six cards in two rows of three, each column with equal stretch.
    for (size_t i = 0; i < areas().size(); ++i) {
        cells->addWidget(new IntroAreaCard(areas()[i], grid), static_cast<int>(i / 3), static_cast<int>(i % 3));
        cells->setColumnStretch(static_cast<int>(i % 3), 1);
    }
    auto* gridRow = new QHBoxLayout;
    gridRow->addStretch(0);
    gridRow->addWidget(grid, 1);
    gridRow->addStretch(0);
    column->addLayout(gridRow);

    // The call to action: a mint-to-teal capsule whose glow and size swell and fall back.
    const QFont font = AppFonts::font(14, QFont::Bold);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(kCheckMyMac);
    // Width: 30 padding, the symbol, an 8 gap, the text and 30 padding. Height: 13 above and below
    // the taller of the text line and the 16 px symbol.
    const QSizeF capsule(30 + Symbols::size(16).width() + 8 + textWidth + 30, 13 + std::max(QFontMetricsF(font).height(), 16.0) + 13);
    // At full pulse the capsule scales to 1.03, growing 1.5% of its width on each side; the margin
    // leaves room for that, the shadow's reach and 2 px more.
    const int margin = static_cast<int>(std::ceil(ShadowPainter::reach(16) + capsule.width() * 0.015)) + 2;
    pulse_ = new AnimatedValue(0.0, hero);
    // A 1.4 s swell moves under half a point and a few levels of glow a frame at 20 frames a second.
    pulse_->setMinimumFrameInterval(1.0 / 20.0);
    // A plain pointer for the paint lambda to capture, so it does not capture the view itself.
    AnimatedValue* pulse = pulse_;
    // The capsule and its label, drawn once at twice the screen's density and scaled with the
    // pulse: a path, a gradient and a line of text drawn afresh at every scale cost a frame far more.
    auto body = std::make_shared<QImage>();
    auto button = new PaintedButton(
        QSize(static_cast<int>(std::ceil(capsule.width())) + 2 * margin, static_cast<int>(std::ceil(capsule.height())) + 2 * margin),
        [pulse, capsule, font, body](QPainter& p, const QRectF& rect, PaintedButton::State) {
            p.setRenderHint(QPainter::Antialiasing);
            const double t = pulse->value();
            const QPointF c = rect.center();
            // The glow's size and blur move in sixteen steps, each blurred once and kept; its strength
            // moves smoothly.
            const double step = std::round(std::clamp(t, 0.0, 1.0) * 16) / 16;
            const QSizeF grown = capsule * (1.0 + 0.03 * step);
            const QRectF glow(c - QPointF(grown.width(), grown.height()) / 2, grown);
            // The glow's opacity runs smoothly from 0.2 to 0.5 with t; its blur runs from 8 to 16
            // in the same steps as its size.
            ShadowPainter::drawShadow(p, Shapes::capsule(glow), SystemColors::opacity(SystemColors::mint(), 0.2 + 0.3 * t),
                                      8 + 8 * step);

            // Twice the device's pixel ratio: on a ratio-2 screen the picture is drawn at density
            // 4.
            const double density = 2 * (p.device() ? p.device()->devicePixelRatioF() : 1.0);
            const QRectF local(QPointF(0, 0), capsule);
            // Redrawn on the first paint and whenever the density changes, for example on a screen
            // with another pixel ratio.
            if (body->isNull() || body->devicePixelRatio() != density) {
                *body = QImage((capsule * density).toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
                body->setDevicePixelRatio(density);
                body->fill(Qt::transparent);
                QPainter bp(body.get());
                bp.setRenderHint(QPainter::Antialiasing);
                bp.translate(1 / density, 1 / density);
                const QPainterPath shape = Shapes::capsule(local);
                QLinearGradient fill(local.topLeft(), local.topRight());
                fill.setColorAt(0, SystemColors::opacity(SystemColors::mint(), 0.85));
                fill.setColorAt(1, SystemColors::opacity(SystemColors::teal(), 0.85));
                bp.fillPath(shape, fill);
                const QSizeF symbol = Symbols::size(16);
                Symbols::paint(bp, QPointF(30 + symbol.width() / 2, local.center().y()), HealthCheckView::kGaugeIcon, 16, Qt::white);
                bp.setFont(font);
                bp.setPen(Qt::white);
                bp.drawText(QRectF(30 + symbol.width() + 8, 0, local.width(), local.height()), Qt::AlignLeft | Qt::AlignVCenter,
                            HealthCheckView::kCheckMyMac);
            }
            // The capsule's own scale follows t smoothly; only the glow is stepped.
            const double scale = 1.0 + 0.03 * t;
            const QSizeF picture = body->deviceIndependentSize();
            p.save();
            // Filtered, but with no antialiased edge of its own: the picture's clear border gives
            // the soft edge, and an antialiased rectangle goes through three spans a line, enough
            // for Qt to hand the draw to its thread pool.
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.translate(c);
            p.scale(scale, scale);
            // Centred on the button, shifted back by the clear border so that the capsule itself
            // sits exactly centred.
            p.drawImage(QRectF(QPointF(-capsule.width() / 2 - 1 / density, -capsule.height() / 2 - 1 / density), picture), *body);
            p.restore();
        },
        [this] { startCheck(); }, hero);
    // Every pulse value repaints the button.
    connect(pulse_, &AnimatedValue::changed, button, qOverload<>(&QWidget::update));
    // Pulses from the moment the button is shown; a screen made anew starts at rest.
    pulse_->repeatForever(0.0, 1.0, Motion::easeInOut(1.4), true);
    checkMyMac_ = button;
    column->addWidget(button, 0, Qt::AlignHCenter);
    return hero;
}

// --- Running check ------------------------------------------------------------------------------

QWidget* HealthCheckView::scanningHero()
{
    auto* hero = new QWidget;
    auto* column = new QVBoxLayout(hero);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(18);

    // The gauge starts at the current progress: a step fraction of 0.5 shows 50.
    gauge_ = new SpeedometerGauge(service_.stepFraction() * 100, std::nullopt, 210, hero);
    column->addWidget(gauge_, 0, Qt::AlignHCenter);

    auto* step = new QHBoxLayout;
    step->setSpacing(8);
    step->addStretch(1);
    // The spinner and step label sit side by side, centred between the two stretches.
    step->addWidget(new SpinnerView(Spinner::ControlSize::Small, QColor(255, 255, 255, 150), hero), 0, Qt::AlignVCenter);
    stepLabel_ = new HealthStepLabel(hero);
    step->addWidget(stepLabel_, 0, Qt::AlignVCenter);
    step->addStretch(1);
    column->addLayout(step);

    auto* list = new QWidget(hero);
    list->setMaximumWidth(480);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    // One row per area in areas() order; syncScanning relies on the index matching the component
    // order.
    for (const Area& area : areas()) {
        auto* row = new HealthChecklistRow(area.name, list);
        rows->addWidget(row);
        checklist_.push_back(row);
    }
    column->addWidget(list);
    // The list is capped at 480 px, matching the rows' size hint, and centred.
    column->setAlignment(list, Qt::AlignHCenter);
    return hero;
}

void HealthCheckView::syncScanning()
{
    // Runs on every change during a scan. Rows below the number of finished components are done,
    // the next is current and the rest pending. With two finished, rows 0–1 are done, row 2
    // current and rows 3–5 pending; with all six finished, none is current.
    gauge_->setValue(service_.stepFraction() * 100);
    stepLabel_->setText(service_.stepLabel());
    const auto& components = service_.components();
    for (size_t i = 0; i < checklist_.size(); ++i) {
        using RowState = HealthChecklistRow::State;
        if (i < components.size()) checklist_[i]->set(RowState::done, components[i]);
        else checklist_[i]->set(i == components.size() ? RowState::current : RowState::pending, std::nullopt);
    }
}

// --- Checklist row ------------------------------------------------------------------------------

namespace {
// The look of a row between its three states: each value weighed by how far the row is in each.
struct StateMix {
    // Weights of the three looks; the row sets pending to 1 minus the other two, so they add up to
    // 1.
    double pending, current, done;
    double of(double p, double c, double d) const { return pending * p + current * c + done * d; }
    QColor of(const QColor& p, const QColor& c, const QColor& d) const
    {
        // Each channel is blended on its own and clamped, so a weight outside 0…1 cannot produce
        // an invalid colour.
        auto channel = [&](float (QColor::*get)() const) { return std::clamp(of((p.*get)(), (c.*get)(), (d.*get)()), 0.0, 1.0); };
        return QColor::fromRgbF(channel(&QColor::redF), channel(&QColor::greenF), channel(&QColor::blueF), channel(&QColor::alphaF));
    }
};
}  // namespace

// Both animated values start at 0, so a new row looks pending.
HealthChecklistRow::HealthChecklistRow(const QString& name, QWidget* parent)
    : QWidget(parent), name_(name), current_(new AnimatedValue(0, this)), done_(new AnimatedValue(0, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spinner_ = new SpinnerView(Spinner::ControlSize::Mini, QColor(255, 255, 255, 150), this);
    spinner_->hide();
    // Each step of either value repaints the row.
    for (AnimatedValue* value : {current_, done_}) connect(value, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void HealthChecklistRow::set(State state, const std::optional<HealthScoreService::Component>& component)
{
    // The component is stored and drawn even when the state stays the same, so a changed result
    // still shows.
    component_ = component;
    update();
    // After the first call, a repeat of the same state returns here, so repeated syncs do not
    // restart motion.
    if (placed_ && state == state_) return;
    // The first call jumps without motion, so a row made in the middle of a scan shows its state
    // at once.
    const bool animate = placed_;
    placed_ = true;
    // Read before state_ is overwritten: the spinner leaves only if the row was current.
    const bool wasCurrent = state_ == State::current;
    state_ = state;
    const double current = state == State::current ? 1 : 0, done = state == State::done ? 1 : 0;
    if (!animate) {
        current_->jumpTo(current);
        done_->jumpTo(done);
        spinner_->setVisible(state == State::current);
        return;
    }
    current_->animateTo(current, checklistMotion());
    done_->animateTo(done, checklistMotion());
    if (state == State::current) {
        spinner_->show();
        FadeIn::start(spinner_, checklistMotion());
    } else if (wasCurrent) {
        // The spinner leaves as a picture while the widget itself hides at once.
        LeavingPicture::leave(spinner_, checklistMotion(), 0);
        spinner_->hide();
    }
}

// Grows from 0.8 at done 0 to 1.0 at done 1; halfway, 0.9.
double HealthChecklistRow::resultScale() const { return 0.8 + 0.2 * done_->value(); }

// Clamped because done_ can go beyond 0…1 while it animates.
double HealthChecklistRow::resultOpacity() const { return std::clamp(done_->value(), 0.0, 1.0); }

QString HealthChecklistRow::pointsText() const
{
    return component_ ? HealthLook::pointsText(component_->points, component_->maxPoints) : QString();
}

QColor HealthChecklistRow::pointsColor() const
{
    return component_ ? HealthLook::ratioColor(component_->points, component_->maxPoints) : QColor();
}

QSize HealthChecklistRow::sizeHint() const { return {480, 42}; }

void HealthChecklistRow::resizeEvent(QResizeEvent*)
{
    const QSize s = spinner_->sizeHint();
    // The spinner sits 12 px in from the right, centred vertically.
    spinner_->setGeometry(width() - 12 - s.width(), (height() - s.height()) / 2, s.width(), s.height());
}

void HealthChecklistRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Service::Style look = Service::style(name_);
    const QColor color = healthTintColor(look.color);
    const double current = current_->value(), done = done_->value();
    const StateMix mix{1 - current - done, current, done};
    // The fill's alpha is 0.012 for pending and current and 0.03 for done, blended by the weights.
    p.fillPath(Shapes::continuousRoundedRect(rect(), 9), SystemColors::opacity(Qt::white, mix.of(0.012, 0.012, 0.03)));
    const QColor quiet = SystemColors::opacity(Qt::white, 0.04);
    // The border takes the area colour only in the current look; both other looks share the quiet
    // white.
    p.setPen(QPen(mix.of(quiet, SystemColors::opacity(color, 0.3), quiet), 1));
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(rect(), 1), 9));

    const QRectF tile(12, (height() - 26) / 2.0, 26, 26);
    // Tile tint and icon strength are clamped after blending, as the weights can leave 0…1.
    HealthLook::paintTile(p, tile, 6, look.icon, 12, color, std::clamp(mix.of(0.05, 0.14, 0.14), 0.0, 1.0),
                          std::clamp(mix.of(0.35, 1.0, 1.0), 0.0, 1.0));
    p.setFont(AppFonts::font(12, QFont::Medium));
    const QColor subtle = ColorPalette::subtleText();
    // The name moves from faint subtle text through stronger subtle text to primary text.
    p.setPen(mix.of(SystemColors::opacity(subtle, 0.45), SystemColors::opacity(subtle, 0.9), ColorPalette::primaryText()));
    p.drawText(QRectF(tile.right() + 10, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, name_);
    // Nothing more is drawn until the row has a component and its result group has some opacity.
    if (!component_ || resultOpacity() <= 0) return;

    // The result group, laid out from the right (check mark, points, detail), grows about its centre.
    double right = width() - 12;
    const QSizeF mark = Symbols::size(12);
    const QFont pointsFont = AppFonts::font(11, QFont::Bold);
    const double pointsWidth = QFontMetricsF(pointsFont).horizontalAdvance(pointsText());
    // From the right edge less 12: the check mark, an 8 gap, the points, another 8 gap, then the
    // detail.
    const double pointsRight = right - mark.width() - 8;
    const double detailRight = pointsRight - pointsWidth - 8;
    const QFont detailFont = AppFonts::font(10);
    // The detail must end 10 px after the name's drawn width; it is elided to the space left, and
    // to nothing when there is none.
    const double nameRight = tile.right() + 10 + QFontMetricsF(AppFonts::font(12, QFont::Medium)).horizontalAdvance(name_) + 10;
    const QFontMetricsF dm(detailFont);
    const QString detail = dm.elidedText(component_->detail, Qt::ElideRight, std::max(0.0, detailRight - nameRight));
    const double groupLeft = detailRight - dm.horizontalAdvance(detail);
    p.save();
    p.setOpacity(resultOpacity());
    // Translates to the group's centre, scales, then translates back, so the group grows about its
    // centre instead of the widget's corner.
    p.translate((groupLeft + right) / 2, height() / 2.0);
    p.scale(resultScale(), resultScale());
    p.translate(-(groupLeft + right) / 2, -height() / 2.0);
    Symbols::paint(p, QPointF(right - mark.width() / 2, height() / 2.0), QStringLiteral("checkmark.circle.fill"), 12,
                   SystemColors::opacity(SystemColors::green(), 0.8));
    p.setFont(pointsFont);
    p.setPen(pointsColor());
    p.drawText(QRectF(pointsRight - pointsWidth, 0, pointsWidth, height()), Qt::AlignRight | Qt::AlignVCenter, pointsText());
    p.setFont(detailFont);
    p.setPen(SystemColors::opacity(ColorPalette::subtleText(), 0.7));
    // Right-aligned into the space between the name and the points, so the elided detail ends next
    // to the points.
    p.drawText(QRectF(nameRight, 0, detailRight - nameRight, height()), Qt::AlignRight | Qt::AlignVCenter, detail);
    p.restore();
}
