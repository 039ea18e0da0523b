/*
 * Draws and drives the dashboard's health card from HealthScoreService. The constructor connects
 * the service's changed() to showState(), which crosses the spinner and pill over, rolls the score
 * and step texts, starts or stops the pulse, renews the stored subtitle, and drops the cached
 * layout and pictures. Painting goes through the HoverPillButtonStyle callback paintLabel(), not
 * paintEvent(). At rest it copies two cached pixmaps, still_ and pill_, and draws only the gauge
 * and glow between them. In any other state it draws everything, crossing the spinner and pill
 * over by the scanning value. layout() is cached in layout_ until a resize or a state change
 * resets it.
 */
#include "dashboard/DashboardHealthSection.h"

#include "dashboard/DashboardStyle.h"
#include "foundation/ColorPalette.h"
#include "foundation/RelativeDateFormatter.h"
#include "healthcheck/HealthScoreService.h"
#include "healthcheck/HealthTint.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/HoverPillButtonStyle.h"
#include "kit/NumericTextRoll.h"
#include "kit/Painting.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Spinner.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace DashboardStyle;

namespace {
// Card geometry in logical pixels: outer padding, gap after the badge, badge diameter, gap between
// title and subtitle, corner radius.
constexpr double kPadding = 16, kSpacing = 14, kBadge = 46, kTextSpacing = 2, kRadius = 14;
constexpr double kPillPadH = 16, kPillPadV = 8, kPillSpacing = 6;
// Blur radii of the pill's glow. The quiet one is the steady glow and the pulse's low end; the
// strong one is the pulse's peak, and its reach also sizes the label overflow and the pulse's
// repaint region.
constexpr double kQuietShadow = 5, kStrongShadow = 12;
constexpr auto kSpinnerSize = Spinner::ControlSize::Small;

QFont scoreFont() { return AppFonts::font(16, QFont::Black); }
QFont titleFont() { return AppFonts::font(13, QFont::DemiBold); }
QFont subtitleFont() { return AppFonts::font(10.5); }
QFont actionFont() { return AppFonts::font(12, QFont::Bold); }
// The one spring that every state change on the card animates with: the scanning crossover and the
// score and step rolls.
Motion cardMotion() { return Motion::spring(0.4, 0.85); }
}  // namespace

namespace {
// A picture of `size` at `ratio`, transparent, drawn by `paint` in logical coordinates.
QPixmap picture(QSizeF size, double ratio, const std::function<void(QPainter&)>& paint)
{
    // The backing store is in device pixels while the painter works in logical units; for example,
    // a 600×78 card at ratio 2 gives a 1200×156 pixmap.
    QPixmap pm((size * ratio).toSize());
    pm.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, and the two pictures are laid over each other, so
    // each must start transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return pm;
}
}  // namespace

DashboardHealthSection::DashboardHealthSection(HealthScoreService& healthScore, std::function<void(AppMode)> selectMode,
                                               QWidget* parent)
    : QAbstractButton(parent), health_(healthScore),
      style_(new HoverPillButtonStyle(this, [this](QPainter& p) { paintLabel(p); })),
      pulse_(new AnimatedValue(0.0, this)), spin_(new AnimatedValue(0.0, this)),
      scanning_(new AnimatedValue(healthScore.isScanning() ? 1.0 : 0.0, this)),
      scoreText_(new NumericTextRoll({}, this)), stepText_(new NumericTextRoll(healthScore.stepLabel(), this))
{
    setFocusPolicy(Qt::NoFocus);
    // The width follows the dashboard; the height stays at sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The call-to-action's glow spills past the card, as a shadow does.
    style_->setLabelOverflow(ShadowPainter::reach(kStrongShadow));
    // Seeded from the service, so the first showState() animates only a real change. The score
    // starts without a roll for the same reason.
    wasScanning_ = health_.isScanning();
    if (health_.score()) scoreText_->setTextImmediately(QString::number(*health_.score()));

    connect(&health_, &HealthScoreService::changed, this, &DashboardHealthSection::showState);
    // The "checked …" time is painted from a stored text, renewed while the card is on show: a
    // text read from the clock at paint time would change under any partial repaint.
    whenRefresh_ = new QTimer(this);
    // The named relative date changes at most once a second, and refreshSubtitle() repaints only
    // when the text actually differs.
    whenRefresh_->setInterval(1000);
    connect(whenRefresh_, &QTimer::timeout, this, &DashboardHealthSection::refreshSubtitle);
    shownSubtitle_ = subtitle();
    // A 1.4 s swell of light moves a few levels of opacity a frame at 20 frames a second.
    pulse_->setMinimumFrameInterval(1.0 / 20.0);
    // Each pulse frame invalidates only pulseRegion(), not the whole card.
    connect(pulse_, &AnimatedValue::changed, this, &DashboardHealthSection::repaintPulse);
    // A spinner frame invalidates only the spinner's square.
    connect(spin_, &AnimatedValue::changed, this, [this] { update(layout().spinner.toAlignedRect()); });
    // Any change in the crossover or in either text roll repaints the whole card. A string-based
    // connect lets one loop serve the three objects.
    for (QObject* source : {static_cast<QObject*>(scanning_), static_cast<QObject*>(scoreText_), static_cast<QObject*>(stepText_)})
        connect(source, SIGNAL(changed()), this, SLOT(update()));
    connect(this, &QAbstractButton::clicked, this, [this, selectMode] {
        // A first tap starts a check and opens the module, where its progress shows.
        if (!health_.score() && !health_.isScanning()) health_.scan();
        // Called in every state, so a tap with a score, or during a check, only opens the module.
        selectMode(AppMode::healthCheck);
    });
}

DashboardHealthSection::~DashboardHealthSection() = default;

QString DashboardHealthSection::title() const { return health_.isScanning() ? kCheckingTitle : kTitle; }

QString DashboardHealthSection::subtitle() const
{
    // The step label during a check. With both a score and a date, the verdict label joined to the
    // relative date. Otherwise the invitation.
    if (health_.isScanning()) return health_.stepLabel();
    if (health_.score() && health_.lastScanDate()) {
        // Reads the clock, which is why painting uses shownSubtitle_ rather than calling
        // subtitle().
        const QString when = RelativeDateFormatter(RelativeDateFormatter::Style::named).stringFromNow(*health_.lastScanDate());
        return HealthScoreService::verdict(*health_.score()).label + QStringLiteral(" · checked ") + when;
    }
    return kInvitation;
}

QString DashboardHealthSection::actionTitle() const
{
    if (health_.isScanning()) return {};
    return health_.score() ? kOpenAction : kCheckAction;
}

// A score kept from an earlier check is hidden while a new one runs.
bool DashboardHealthSection::showsScore() const { return health_.score() && !health_.isScanning(); }
bool DashboardHealthSection::isPulsing() const { return pulse_->isAnimating(); }

QColor DashboardHealthSection::scoreColor() const
{
    // Gray without a score; otherwise the colour of the score's verdict band.
    return health_.score() ? healthTintColor(HealthScoreService::verdict(*health_.score()).color) : SystemColors::gray();
}

void DashboardHealthSection::dropPictures()
{
    // Null pictures make the next resting paint draw both again.
    still_ = QPixmap();
    pill_ = QPixmap();
}

void DashboardHealthSection::resizeEvent(QResizeEvent* e)
{
    QAbstractButton::resizeEvent(e);
    // The cached layout and both pictures were made for the old size.
    layout_.reset();
    dropPictures();
}

const DashboardHealthSection::Layout& DashboardHealthSection::layout() const
{
    // Measuring the texts is most of a small repaint's cost: laid out once per size and pill text.
    if (layout_) return *layout_;
    // Fills the mutable optional, so this const method can fill its own cache.
    Layout& l = layout_.emplace();
    l.card = QRectF(rect());
    const double textHeight = lineHeight(titleFont()) + kTextSpacing + lineHeight(subtitleFont());
    const double cy = l.card.center().y();
    l.badge = QRectF(kPadding, cy - kBadge / 2, kBadge, kBadge);
    // The pill's width follows this text, which is why showState() drops the layout when a score
    // appears or goes.
    const QString action = health_.score() ? kOpenAction : kCheckAction;
    const double chevron = Symbols::size(10).width();
    // Padding on both sides, the text, a gap and the chevron, rounded up; paintPill() rounds the
    // text the same way so the chevron lands inside.
    const double pillWidth = std::ceil(2 * kPillPadH + textWidth(actionFont(), action) + kPillSpacing + chevron);
    const double pillHeight = std::ceil(2 * kPillPadV + std::max(lineHeight(actionFont()), chevron));
    l.pill = QRectF(l.card.right() - kPadding - pillWidth, cy - pillHeight / 2, pillWidth, pillHeight);
    const double side = Spinner::side(kSpinnerSize);
    // Right-aligned to the same edge as the pill and centred on the same line, so the two cross
    // over in place.
    l.spinner = QRectF(l.card.right() - kPadding - side, cy - side / 2, side, side);
    const double textLeft = l.badge.right() + kSpacing;
    // The texts end one gap before whichever of pill and spinner starts further left, so they
    // clear both during the crossover.
    const double textRight = std::min(l.pill.left(), l.spinner.left()) - kSpacing;
    // On a card too narrow for the texts, the width clamps at zero rather than going negative.
    l.title = QRectF(textLeft, cy - textHeight / 2, std::max(0.0, textRight - textLeft), lineHeight(titleFont()));
    l.subtitle = QRectF(textLeft, l.title.bottom() + kTextSpacing, l.title.width(), lineHeight(subtitleFont()));
    return l;
}

QSize DashboardHealthSection::sizeHint() const
{
    const double text = lineHeight(titleFont()) + kTextSpacing + lineHeight(subtitleFont());
    const double pill = 2 * kPillPadV + lineHeight(actionFont());
    return QSize(600, int(std::ceil(2 * kPadding + std::max({kBadge, text, pill}))));
}

void DashboardHealthSection::showState()
{
    const bool scanning = health_.isScanning();
    // showState() runs on every changed(), including step or score updates, so the crossover is
    // started only when scanning actually flips.
    if (scanning != wasScanning_) {
        wasScanning_ = scanning;
        scanning_->animateTo(scanning ? 1.0 : 0.0, cardMotion());
    }
    if (health_.score()) scoreText_->setText(QString::number(*health_.score()), cardMotion());
    else scoreText_->setTextImmediately({});
    if (scanning) stepText_->setText(health_.stepLabel(), cardMotion());
    else stepText_->setTextImmediately(health_.stepLabel());
    updatePulse();
    shownSubtitle_ = subtitle();
    layout_.reset();  // the pill's text follows the score
    // The pictures show the score, texts and pill, all of which may have changed.
    dropPictures();
    update();
}

void DashboardHealthSection::refreshSubtitle()
{
    // Runs each second and on show. An unchanged relative date costs no repaint.
    const QString text = subtitle();
    if (text == shownSubtitle_) return;
    shownSubtitle_ = text;
    // Only still_ holds the subtitle; the pill picture stays.
    still_ = QPixmap();
    // The subtitle's rect, widened by a pixel each way to take in antialiased edges.
    update(layout().subtitle.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void DashboardHealthSection::updatePulse()
{
    // The pulse drives the gauge (no score, or a check running) and the invitation's glow.
    const bool drives = isVisible() && (health_.isScanning() || !health_.score());
    // Started only when not already running, so repeated showState() calls do not restart the
    // cycle. Stopping jumps to 0, leaving the gauge and glow at their low end.
    if (drives && !pulse_->isAnimating()) pulse_->repeatForever(0.0, 1.0, Motion::easeInOut(kPulseSeconds), true);
    else if (!drives && pulse_->isAnimating()) pulse_->jumpTo(0.0);
    // The spinner turns only while a check runs and the card is visible.
    const bool spins = isVisible() && health_.isScanning();
    if (spins && !spin_->isAnimating()) spin_->repeatForever(0.0, 1.0, Motion::linear(Spinner::kPeriod), false);
    else if (!spins && spin_->isAnimating()) spin_->jumpTo(0.0);
}

QRegion DashboardHealthSection::pulseRegion() const
{
    // While nothing pulses, a pulse frame repaints nothing.
    if (!pulse_->isAnimating()) return {};
    const Layout& l = layout();
    QRegion region;
    // The gauge's square, not the whole disc under it.
    const QSizeF gauge = Symbols::size(18);
    if (!showsScore()) region += QRectF(l.badge.center() - QPointF(gauge.width(), gauge.height()) / 2, gauge).toAlignedRect();
    // The glow pulses only on the Check pill, shown with no score and no check. Its region reaches
    // as far as the strong shadow's blur.
    if (!health_.score() && !health_.isScanning()) {
        const double reach = ShadowPainter::reach(kStrongShadow);
        region += l.pill.adjusted(-reach, -reach, reach, reach).toAlignedRect();
    }
    return region;
}

void DashboardHealthSection::repaintPulse()
{
    // Rect by rect: a region given to a widget under a graphics effect is marked by its bounding rect.
    for (const QRect& r : pulseRegion()) update(r);
}

void DashboardHealthSection::showEvent(QShowEvent* e)
{
    // The pulse and the timer run only while the card is visible.
    QAbstractButton::showEvent(e);
    updatePulse();
    // The date may have aged while hidden, so the subtitle is renewed before the timer starts.
    refreshSubtitle();
    whenRefresh_->start();
}

void DashboardHealthSection::hideEvent(QHideEvent* e)
{
    QAbstractButton::hideEvent(e);
    // isVisible() is now false, so this stops both animations.
    updatePulse();
    whenRefresh_->stop();
}

void DashboardHealthSection::paintStill(QPainter& p, const Layout& l) const
{
    paintTile(p, l.card, kRadius, ColorPalette::surface(), SystemColors::opacity(SystemColors::mint(), 0.12));
    const bool hasScore = health_.score().has_value();
    p.setPen(Qt::NoPen);
    // A tinted disc in the verdict colour with a score, else a faint gray one.
    p.setBrush(hasScore ? SystemColors::opacity(scoreColor(), 0.12) : SystemColors::opacity(SystemColors::gray(), 0.06));
    p.drawEllipse(l.badge);
    if (showsScore()) scoreText_->paint(p, l.badge, Qt::AlignHCenter, scoreFont(), scoreColor());

    drawLine(p, l.title, titleFont(), ColorPalette::primaryText(), title());
    // Mirrors subtitle(), but the dated case uses the stored text so painting never reads the
    // clock.
    if (health_.isScanning()) {
        stepText_->paint(p, l.subtitle, Qt::AlignLeft, subtitleFont(), ColorPalette::subtleText());
    } else if (hasScore && health_.lastScanDate()) {
        drawLine(p, l.subtitle, subtitleFont(), SystemColors::opacity(scoreColor(), 0.85), shownSubtitle_);
    } else {
        drawLine(p, l.subtitle, subtitleFont(), ColorPalette::subtleText(), kInvitation);
    }
}

void DashboardHealthSection::paintGlow(QPainter& p, const Layout& l, double pulse) const
{
    const QPainterPath capsule = Shapes::capsule(l.pill);
    const QColor mint = SystemColors::mint();
    if (!health_.score()) {
        // The glow grows from quiet to strong with the pulse: two cached blurs, crossed over.
        ShadowPainter::drawShadow(p, capsule, SystemColors::opacity(mint, 0.15 * (1.0 - pulse)), kQuietShadow);
        ShadowPainter::drawShadow(p, capsule, SystemColors::opacity(mint, 0.5 * pulse), kStrongShadow);
    } else {
        // With a score, a steady quiet glow under the Open pill.
        ShadowPainter::drawShadow(p, capsule, SystemColors::opacity(mint, 0.15), kQuietShadow);
    }
}

void DashboardHealthSection::paintPill(QPainter& p, const Layout& l) const
{
    const QPainterPath capsule = Shapes::capsule(l.pill);
    QLinearGradient gradient(l.pill.topLeft(), l.pill.topRight());
    gradient.setColorAt(0, SystemColors::opacity(SystemColors::mint(), 0.8));
    gradient.setColorAt(1, SystemColors::opacity(SystemColors::teal(), 0.8));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawPath(capsule);
    const QString action = health_.score() ? kOpenAction : kCheckAction;
    // Rounded up as in layout(), so the label and chevron fit the pill's measured width.
    const double textW = std::ceil(textWidth(actionFont(), action));
    const QRectF text(l.pill.left() + kPillPadH, l.pill.top(), textW, l.pill.height());
    drawLine(p, text, actionFont(), Qt::white, action, Qt::AlignLeft | Qt::AlignVCenter);
    const double chevron = Symbols::size(10).width();
    // The chevron's centre is the text's end plus the gap plus half the chevron's width.
    Symbols::paint(p, QPointF(text.right() + kPillSpacing + chevron / 2, l.pill.center().y()), QStringLiteral("chevron.right"),
                   10, Qt::white);
}

void DashboardHealthSection::paintLabel(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const Layout& l = layout();
    const double pulse = pulse_->value();
    // Clamped so the crossover opacities below stay within 0…1.
    const double scanning = std::clamp(scanning_->value(), 0.0, 1.0);
    const auto gauge = [&] {
        // The gauge goes from 0.6 opacity at the pulse's low end to 1.0 at its peak.
        if (!showsScore())
            Symbols::paint(p, l.badge.center(), QStringLiteral("gauge.with.needle.fill"), 18,
                           SystemColors::opacity(SystemColors::mint(), 0.6 + 0.4 * pulse));
    };

    // At rest the still parts are pictures, copied pixel for pixel: only the pulse is drawn. Under
    // the hover's scale, while a check runs or a text rolls, everything is drawn afresh.
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // TxTranslate or less means no scale, so the pictures map pixel for pixel. Any roll, crossover
    // or running check draws everything afresh.
    const bool resting = scanning == 0.0 && !health_.isScanning() && !scoreText_->isRolling() && !stepText_->isRolling() &&
                         p.transform().type() <= QTransform::TxTranslate;
    if (resting) {
        // Drawn again after dropPictures(), or when the painter's device pixel ratio differs from
        // the picture's.
        if (still_.isNull() || still_.devicePixelRatio() != ratio)
            still_ = picture(l.card.size(), ratio, [&](QPainter& sp) { paintStill(sp, l); });
        // As large as the card, so the capsule keeps its place to the pixel.
        if (pill_.isNull() || pill_.devicePixelRatio() != ratio)
            pill_ = picture(l.card.size(), ratio, [&](QPainter& pp) { paintPill(pp, l); });
        // The gauge and glow go between the two pictures, so the pill covers its own glow just as
        // in the full drawing.
        Painting::perRepaintedRect(p, [&] {
            p.drawPixmap(l.card.topLeft(), still_);
            gauge();
            paintGlow(p, l, pulse);
            p.drawPixmap(l.card.topLeft(), pill_);
        });
        return;
    }

    paintStill(p, l);
    gauge();
    // The trailing element: the spinner while a check runs, else the call to action; they cross
    // over with the card's spring.
    if (scanning > 0.0) {
        p.save();
        // For example, a crossover at 0.3 draws the spinner at 30% opacity and the pill below at
        // 70%.
        p.setOpacity(scanning);
        // spin_ runs 0→1 linearly over Spinner::kPeriod and is passed as the spinner's phase.
        Spinner::paint(p, l.spinner.center(), kSpinnerSize, QColor(255, 255, 255, 150), spin_->value());
        p.restore();
    }
    if (scanning < 1.0) {
        p.save();
        p.setOpacity(1.0 - scanning);
        paintGlow(p, l, pulse);
        paintPill(p, l);
        p.restore();
    }
}
