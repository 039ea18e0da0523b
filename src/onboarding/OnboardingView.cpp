#include "onboarding/OnboardingView.h"

#include "foundation/Clock.h"
#include "foundation/ColorPalette.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/PaintedButton.h"
#include "kit/Painting.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Spinner.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "platform/FileRevealer.h"
#include "platform/SystemSettingsOpener.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QShowEvent>
#include <QUrl>
#include <algorithm>
#include <cmath>

using SystemColors::mix;
using SystemColors::opacity;

namespace {
// One line of the steps card: the symbol name is handed to Symbols::paint, and the title and
// subtitle are elided to the row's width.
struct Step {
    const char* symbol;
    QString title;
    QString subtitle;
};
const Step kSteps[3] = {
    {"gear", QStringLiteral("Click the button below"), QStringLiteral("We'll open System Settings and show the app for you")},
    {"plus.circle.fill", QStringLiteral("Drag Tarnby into the list"),
     QStringLiteral("Or click '+' in Settings and select Tarnby from Applications")},
    {"checkmark.circle.fill", QStringLiteral("Enable the toggle & come back"), QStringLiteral("Click 'I've Granted Access' below")},
};

constexpr double kInset = 40;
// Side of the square emblem; its radial glow reaches out to half of this, 80 px.
constexpr double kEmblem = 160;
constexpr double kBadge = 36;
// A 2-px line between two badges; geometry() places it 17 px into the row, so its centre falls at
// 18 px, under the centre of the 36-px badge.
constexpr double kConnectorHeight = 16;
constexpr double kCardMaxWidth = 420;
constexpr double kCardInset = 20;
constexpr double kEntranceSeconds = 0.8;
constexpr double kGlowSeconds = 2.0;
constexpr double kGlowLow = 0.1;
// The glow's opacity swings between kGlowLow and kGlowHigh over kGlowSeconds each way.
constexpr double kGlowHigh = 0.25;
constexpr double kFirstStepDelay = 0.3;
constexpr double kStepInterval = 0.3;
constexpr int kStepUpdates = 4;

QFont titleFont() { return AppFonts::font(28, QFont::Bold); }
QFont subtitleFont() { return AppFonts::font(14); }
QFont stepTitleFont() { return AppFonts::font(13, QFont::DemiBold); }
QFont stepSubtitleFont() { return AppFonts::font(11); }
QFont openFont() { return AppFonts::font(14, QFont::DemiBold); }
QFont grantedFont() { return AppFonts::font(12, QFont::Medium); }
QFont continueFont() { return AppFonts::font(11); }

// Tall enough for a badge or for the two text lines with their 2-px gap, whichever is taller;
// paintStep centres both in this height.
double rowHeight()
{
    return std::max(kBadge, QFontMetricsF(stepTitleFont()).height() + 2 + QFontMetricsF(stepSubtitleFont()).height());
}

// Symbol, 8-px gap and label, plus 64 px of horizontal padding; the height adds 24 px to the
// taller of symbol and text.
QSizeF openSize()
{
    const double text = QFontMetricsF(openFont()).horizontalAdvance(OnboardingView::kOpenSettings);
    const QSizeF symbol = Symbols::size(15);
    return {symbol.width() + 8 + text + 64, std::max(symbol.height(), QFontMetricsF(openFont()).height()) + 24};
}

QSizeF grantedSize()
{
    const double text = QFontMetricsF(grantedFont()).horizontalAdvance(OnboardingView::kGranted);
    return {14 + 6 + text + 40, std::max(14.0, QFontMetricsF(grantedFont()).height()) + 16};
}

QSizeF continueSize()
{
    const QFontMetricsF m(continueFont());
    return {m.horizontalAdvance(OnboardingView::kContinue) + 2, m.height()};
}

// The ease-in-out glow opacity `seconds` into its endless swing.
double glowAt(double seconds)
{
    // One full swing up and back takes 2 × kGlowSeconds; folding phase into t gives a triangle
    // wave. At 3 s: fmod gives 3, phase 1.5, t 0.5, eased 0.5, so the opacity is 0.1 + 0.15 × 0.5
    // = 0.175.
    const double phase = std::fmod(seconds, 2 * kGlowSeconds) / kGlowSeconds;  // 0…2
    const double t = phase <= 1 ? phase : 2 - phase;
    const double eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t);
    return kGlowLow + (kGlowHigh - kGlowLow) * eased;
}
}  // namespace

OnboardingView::OnboardingView(std::function<void(bool)> setHasFullDiskAccess, QWidget* parent)
    : QWidget(parent), setHasFullDiskAccess_(std::move(setHasFullDiskAccess)), entrance_(new AnimatedValue(0, this)),
      glow_(new AnimatedValue(kGlowLow, this)), spin_(new AnimatedValue(0, this))
{
    for (int i = 0; i < 3; ++i) {
        // Each highlight starts at its resting value for the current step, so nothing animates
        // before appear().
        highlight_[i] = new AnimatedValue(isStepHighlighted(i) ? 1 : 0, this);
        connect(highlight_[i], &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    }
    connect(glow_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));

    openSettings_ = new PaintedButton(openSize().toSize(), [this](QPainter& p, const QRectF& r, PaintedButton::State s) {
        // Each button multiplies its opacity by the entrance value, so it fades in with the rest
        // of the screen even though it is a separate widget.
        p.setOpacity(entrance_->value() * (s.pressed ? 0.8 : 1.0));
        const QPainterPath capsule = Shapes::capsule(r);
        QLinearGradient fill(r.topLeft(), r.topRight());
        fill.setColorAt(0, ColorPalette::accent());
        fill.setColorAt(1, opacity(SystemColors::purple(), 0.8));
        p.fillPath(capsule, fill);
        const QSizeF symbol = Symbols::size(15);
        const double textWidth = QFontMetricsF(openFont()).horizontalAdvance(kOpenSettings);
        double x = r.center().x() - (symbol.width() + 8 + textWidth) / 2;
        Symbols::paint(p, QPointF(x + symbol.width() / 2, r.center().y()), QStringLiteral("arrow.right.circle.fill"), 15, Qt::white);
        x += symbol.width() + 8;
        p.setFont(openFont());
        p.setPen(Qt::white);
        p.drawText(QRectF(x, r.top(), textWidth + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, kOpenSettings);
    }, [this] { openSettings(); }, this);
    openSettings_->setText(kOpenSettings);

    granted_ = new PaintedButton(grantedSize().toSize(), [this](QPainter& p, const QRectF& r, PaintedButton::State s) {
        p.setOpacity(entrance_->value() * (s.pressed ? 0.7 : 1.0));
        const QPainterPath capsule = Shapes::capsule(Shapes::strokeRect(r, 1));
        p.fillPath(capsule, opacity(ColorPalette::accent(), 0.06));
        p.setPen(QPen(opacity(ColorPalette::accent(), 0.3), 1));
        p.drawPath(capsule);
        const double textWidth = QFontMetricsF(grantedFont()).horizontalAdvance(kGranted);
        double x = r.center().x() - (14 + 6 + textWidth) / 2;
        const QPointF iconCenter(x + 7, r.center().y());
        if (isCheckingAccess_) {
            p.save();
            p.translate(iconCenter);
            // Scales the small spinner so that it fills the same 14-px slot the shield symbol
            // uses.
            p.scale(14 / Spinner::side(Spinner::ControlSize::Small), 14 / Spinner::side(Spinner::ControlSize::Small));
            Spinner::paint(p, QPointF(), Spinner::ControlSize::Small, ColorPalette::accent(), spin_->value());
            p.restore();
        } else {
            Symbols::paint(p, iconCenter, QStringLiteral("checkmark.shield"), 12, ColorPalette::accent());
        }
        x += 14 + 6;
        p.setFont(grantedFont());
        p.setPen(ColorPalette::accent());
        p.drawText(QRectF(x, r.top(), textWidth + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, kGranted);
    }, [this] { checkAccessAndProceed(); }, this);
    granted_->setText(kGranted);

    // Takes the user on without any check or wait, reporting access as granted at once.
    continue_ = new PaintedButton(continueSize().toSize(), [this](QPainter& p, const QRectF& r, PaintedButton::State s) {
        p.setOpacity(0.7 * entrance_->value() * (s.pressed ? 0.7 : 1.0));
        p.setFont(continueFont());
        p.setPen(ColorPalette::subtleText());
        p.drawText(r, Qt::AlignCenter, kContinue);
    }, [this] {
        if (setHasFullDiskAccess_) setHasFullDiskAccess_(true);
    }, this);
    continue_->setText(kContinue);

    connect(entrance_, &AnimatedValue::changed, this, [this] {
        update();
        // The buttons are child widgets that paint themselves, so repainting this view alone would
        // leave them at their old opacity.
        for (PaintedButton* b : {openSettings_, granted_, continue_}) b->update();
    });
    // Only the granted button shows the spinner, so spin ticks repaint just that button.
    connect(spin_, &AnimatedValue::changed, granted_, qOverload<>(&QWidget::update));
}

QSize OnboardingView::minimumSizeHint() const { return {480, 560}; }

OnboardingView::Geometry OnboardingView::geometry() const
{
    Geometry g;
    const double w = width();
    const double titleH = QFontMetricsF(titleFont()).height();
    const double subtitleH = QFontMetricsF(subtitleFont()).height();
    const double rowH = rowHeight();
    const double cardH = 3 * rowH + 2 * kConnectorHeight + 2 * kCardInset;
    const QSizeF open = openSize(), granted = grantedSize(), cont = continueSize();
    // The sum of every block's height and the gaps between them, used to centre the whole stack
    // vertically.
    const double total = kEmblem + 16 + titleH + 16 + subtitleH + 36 + cardH + 28 + open.height() + 12 + granted.height() +
                         12 + cont.height();
    // Spare height is split evenly above and below; when the window is too short, the stack starts
    // at kInset and runs past the bottom rather than overlapping.
    double y = kInset + std::max(0.0, (height() - 2 * kInset - total) / 2);
    const double cx = w / 2;

    g.emblem = QRectF(cx - kEmblem / 2, y, kEmblem, kEmblem);
    y += kEmblem + 16;
    g.title = QRectF(kInset, y, w - 2 * kInset, titleH);
    y += titleH + 16;
    g.subtitle = QRectF(kInset, y, w - 2 * kInset, subtitleH);
    y += subtitleH + 36;
    // The card is at most 420 wide and never has a negative width on a narrow window.
    const double cardW = std::max(0.0, std::min(kCardMaxWidth, w - 2 * kInset));
    g.card = QRectF(cx - cardW / 2, y, cardW, cardH);
    double rowY = y + kCardInset;
    // Rows and connectors alternate, so the card holds three rows and two connectors, with
    // kCardInset above and below.
    for (int i = 0; i < 3; ++i) {
        g.rows[i] = QRectF(g.card.left() + kCardInset, rowY, cardW - 2 * kCardInset, rowH);
        rowY += rowH;
        if (i < 2) {
            g.connectors[i] = QRectF(g.card.left() + kCardInset + 17, rowY, 2, kConnectorHeight);
            rowY += kConnectorHeight;
        }
    }
    y += cardH + 28;
    g.openSettings = QRectF(QPointF(cx - open.width() / 2, y), open);
    y += open.height() + 12;
    g.granted = QRectF(QPointF(cx - granted.width() / 2, y), granted);
    y += granted.height() + 12;
    g.continueButton = QRectF(QPointF(cx - cont.width() / 2, y), cont);
    return g;
}

void OnboardingView::resizeEvent(QResizeEvent*)
{
    const Geometry g = geometry();
    openSettings_->setGeometry(g.openSettings.toAlignedRect());
    granted_->setGeometry(g.granted.toAlignedRect());
    continue_->setGeometry(g.continueButton.toAlignedRect());
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance on un-minimising; the
    // intro plays once, and only on a show that the application itself asked for.
    if (!appeared_ && !event->spontaneous()) appear();
}

void OnboardingView::appear()
{
    appeared_ = true;
    pulseGlow_ = true;
    glow_->repeatForever(kGlowLow, kGlowHigh, Motion::easeInOut(kGlowSeconds), true);
    animateIn_ = true;
    entrance_->animateTo(1, Motion::easeOut(kEntranceSeconds));
    // One update more than there are steps; none is ever cancelled.
    for (int i = 0; i < kStepUpdates; ++i)
        Clock::shared().schedule(kFirstStepDelay + i * kStepInterval, this, [this, i] { setCurrentStep(i, 0.5); });
}

void OnboardingView::setCurrentStep(int step, double response)
{
    currentStep_ = step;
    // Every row animates towards 1 where isStepHighlighted holds for the new step and towards 0
    // elsewhere, so earlier highlights ease out as later ones ease in.
    for (int i = 0; i < 3; ++i) highlight_[i]->animateTo(isStepHighlighted(i) ? 1 : 0, Motion::spring(response, 0.8));
    update();
}

void OnboardingView::openSettings()
{
    const QString& pane = SystemSettingsOpener::kFullDiskAccessPane;
    // The settings pane opens only when its string parses as a URL, and the app is revealed only
    // when it exists; the step moves to the third step either way.
    if (QUrl(pane).isValid()) SystemSettingsOpener::shared().open(pane);
    if (Paths::exists(kInstalledApp)) FileRevealer::shared().reveal(kInstalledApp);
    setCurrentStep(2, 0.4);
}

void OnboardingView::checkAccessAndProceed()
{
    isCheckingAccess_ = true;
    // The spinner turns until the scheduled check ends, and the granted button repaints at once to
    // swap its shield for the spinner.
    spin_->repeatForever(0, 1, Motion::linear(Spinner::kPeriod), false);
    granted_->update();
    // After kCheckSeconds the spinner stops, is reset to its start and the access flag is reported
    // as granted; nothing here reads the real access state.
    Clock::shared().schedule(kCheckSeconds, this, [this] {
        isCheckingAccess_ = false;
        spin_->jumpTo(0);
        granted_->update();
        if (setHasFullDiskAccess_) setHasFullDiskAccess_(true);
    });
}

void OnboardingView::freezeAt(double seconds)
{
    if (!appeared_) appear();
    // Puts the entrance where an out-quad curve would be at that time, clamped to its 0.8-s span:
    // at 0.4 s the progress is 0.5.
    entrance_->jumpTo(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(std::clamp(seconds / kEntranceSeconds, 0.0, 1.0)));
    glow_->jumpTo(glowAt(seconds));
    int step = 0;
    // Takes the last step whose scheduled time has passed: at 0.7 s the times 0.3 and 0.6 have
    // passed, so the step is 1; before 0.3 s it stays 0.
    for (int i = 0; i < kStepUpdates; ++i)
        if (seconds >= kFirstStepDelay + i * kStepInterval) step = i;
    currentStep_ = step;
    // Highlights jump instead of animating, so the frozen frame matches the chosen time exactly.
    for (int i = 0; i < 3; ++i) highlight_[i]->jumpTo(isStepHighlighted(i) ? 1 : 0);
    update();
}

void OnboardingView::paintStep(QPainter& p, int index, const QRectF& r) const
{
    const double h = std::clamp(highlight_[index]->value(), 0.0, 1.0);
    const Step& step = kSteps[index];
    p.save();
    // A step fades from 40 % to full opacity and grows from 95 % to full size about its centre as
    // its highlight goes from 0 to 1.
    p.setOpacity(p.opacity() * (0.4 + 0.6 * h));
    const double scale = 0.95 + 0.05 * h;
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-r.center());

    const QRectF badge(r.left(), r.center().y() - kBadge / 2, kBadge, kBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(mix(opacity(Qt::white, 0.05), opacity(ColorPalette::accent(), 0.2), h));
    p.drawEllipse(badge);
    Symbols::paint(p, badge.center(), QString::fromLatin1(step.symbol), 14,
                   mix(ColorPalette::subtleText(), ColorPalette::accent(), h));

    const QFontMetricsF titleMetrics(stepTitleFont()), subtitleMetrics(stepSubtitleFont());
    const double textX = badge.right() + 14;
    const double textW = r.right() - textX;
    const double blockH = titleMetrics.height() + 2 + subtitleMetrics.height();
    // The title and subtitle block is centred on the row, like the badge.
    const double top = r.center().y() - blockH / 2;
    p.setFont(stepTitleFont());
    p.setPen(mix(ColorPalette::subtleText(), ColorPalette::primaryText(), h));
    p.drawText(QRectF(textX, top, textW, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(step.title, Qt::ElideRight, textW));
    p.setFont(stepSubtitleFont());
    p.setPen(mix(opacity(ColorPalette::subtleText(), 0.5), ColorPalette::secondaryText(), h));
    p.drawText(QRectF(textX, top + titleMetrics.height() + 2, textW, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               subtitleMetrics.elidedText(step.subtitle, Qt::ElideRight, textW));
    p.restore();
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(rect());
    QLinearGradient background(all.topLeft(), all.bottomRight());
    background.setColorAt(0, QColor::fromRgbF(0.04f, 0.04f, 0.08f));
    background.setColorAt(0.5, QColor::fromRgbF(0.08f, 0.06f, 0.14f));
    background.setColorAt(1, QColor::fromRgbF(0.04f, 0.04f, 0.08f));
    p.fillRect(all, background);

    const Geometry g = geometry();
    const double e = std::clamp(entrance_->value(), 0.0, 1.0);

    // Emblem: the glow and the drive symbol, growing from half size as they fade in.
    p.save();
    p.setOpacity(e);
    const QPointF c = g.emblem.center();
    // The emblem grows from half size to full as the entrance goes from 0 to 1.
    const double scale = 0.5 + 0.5 * e;
    p.translate(c);
    p.scale(scale, scale);
    p.translate(-c);
    QRadialGradient glow(c, kEmblem / 2);
    glow.setColorAt(0, opacity(ColorPalette::accent(), glow_->value()));
    // The glow is solid out to a 20-px radius (a stop of 20 / 80 = 0.25), then fades to
    // transparent at the emblem's edge.
    glow.setColorAt(20.0 / (kEmblem / 2), opacity(ColorPalette::accent(), glow_->value()));
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(g.emblem);
    QLinearGradient emblemFill(0, 0, 1, 1);
    emblemFill.setColorAt(0, ColorPalette::accent());
    emblemFill.setColorAt(1, SystemColors::purple());
    Painting::gradientSymbol(p, c, QStringLiteral("internaldrive.fill"), 50, emblemFill);
    p.restore();

    p.setOpacity(e);
    p.setFont(titleFont());
    p.setPen(ColorPalette::primaryText());
    // The title rises 20 px and the subtitle 15 px into place as the entrance completes.
    p.drawText(g.title.translated(0, 20 * (1 - e)), Qt::AlignCenter, kTitle);
    p.setFont(subtitleFont());
    p.setPen(ColorPalette::subtleText());
    p.drawText(g.subtitle.translated(0, 15 * (1 - e)), Qt::AlignCenter, kSubtitle);

    // The first button's shadow reaches past the button, so the screen draws it.
    ShadowPainter::drawShadow(p, Shapes::capsule(g.openSettings), opacity(ColorPalette::accent(), 0.4), 12, QPointF(0, 4));

    // Everything painted after this point, the card and its steps, slides up 30 px while the
    // screen fades in; nothing later restores the shift.
    p.translate(0, 30 * (1 - e));
    const QPainterPath card = Shapes::continuousRoundedRect(Shapes::strokeRect(g.card, 1), 14);
    p.fillPath(card, opacity(Qt::white, 0.03));
    p.setPen(QPen(opacity(Qt::white, 0.06), 1));
    p.drawPath(card);
    for (int i = 0; i < 2; ++i)
        p.fillRect(g.connectors[i], mix(opacity(Qt::white, 0.06), opacity(ColorPalette::accent(), 0.3),
                                         std::clamp(highlight_[i + 1]->value(), 0.0, 1.0)));
    for (int i = 0; i < 3; ++i) paintStep(p, i, g.rows[i]);
}
