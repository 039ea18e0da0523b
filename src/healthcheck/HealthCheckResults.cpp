// The result views of the health check screen: the hero (gauge, verdict, change, time, summary),
// the breakdown grid and the tips.
#include "healthcheck/HealthCheckView.h"

#include "foundation/ColorPalette.h"
#include "foundation/RelativeDateFormatter.h"
#include "healthcheck/HealthHeroCard.h"
#include "healthcheck/HealthTint.h"
#include "kit/AppFonts.h"
#include "kit/HoverPillButtonStyle.h"
#include "kit/PlainLabel.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/SpeedometerGauge.h"
#include "kit/SymbolView.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <cmath>

namespace {
using Service = HealthScoreService;

// Measurement and painting both use this font, so the fixed size matches the drawn text.
QFont verdictFont()
{
    QFont font = AppFonts::font(22, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return font;
}

// The verdict in its colour with a glow of the same colour.
class VerdictLabel : public QWidget {
public:
    VerdictLabel(const QString& text, const QColor& color, QWidget* parent) : QWidget(parent), text_(text), color_(color)
    {
        const QFontMetrics m(verdictFont());
        // Leaves 24 px of width and 8 px of height beyond the text for the shadow; the baseline at
        // 4 + ascent puts 4 px above the text.
        setFixedSize(m.horizontalAdvance(text_) + 24, m.height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF m(verdictFont());
        QPainterPath path;
        // The text becomes a path, so the same outline is drawn as the half-opacity shadow and
        // then filled.
        path.addText(QPointF(0, 4 + m.ascent()), verdictFont(), text_);
        ShadowPainter::drawShadow(p, path, SystemColors::opacity(color_, 0.5), 10);
        p.fillPath(path, color_);
    }

private:
    QString text_;
    QColor color_;
};

// The change against the previous report on a tinted capsule.
class DeltaBadge : public QWidget {
public:
    DeltaBadge(int64_t delta, QWidget* parent) : QWidget(parent), delta_(delta)
    {
        const QFontMetrics m(font());
        // Width is 10 padding, the arrow, a 5 px gap, the text and 10 padding; height is the text
        // plus 4 above and 4 below.
        setFixedSize(10 + Symbols::size(10).width() + 5 + m.horizontalAdvance(HealthCheckView::deltaText(delta_)) + 10,
                     4 + m.height() + 4);
    }

protected:
    static QFont font() { return AppFonts::font(11, QFont::DemiBold); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // resultHero() adds a badge only for a non-zero delta, so the sign alone picks green or
        // orange.
        const QColor color = delta_ > 0 ? SystemColors::green() : SystemColors::orange();
        p.fillPath(Shapes::capsule(rect()), SystemColors::opacity(color, 0.1));
        const QSizeF symbol = Symbols::size(10);
        Symbols::paint(p, QPointF(10 + symbol.width() / 2, height() / 2.0),
                       delta_ > 0 ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right"), 10, color);
        p.setFont(font());
        p.setPen(color);
        p.drawText(QRectF(10 + symbol.width() + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                   HealthCheckView::deltaText(delta_));
    }

private:
    int64_t delta_;
};

// One scored area: tile, name and detail, then its bar and points.
class BreakdownCard : public QWidget {
public:
    BreakdownCard(const Service::Component& component, QWidget* parent) : QWidget(parent), c_(component)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setMinimumWidth(10);
        // Sums to 86 px.
        setFixedHeight(13 + 30 + 10 + 6 + 10 + 14 + 13 - 10);
    }
    // The preferred width is 200, while the minimum of 10 lets the grid shrink cards freely.
    QSize sizeHint() const override { return {200, height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = healthTintColor(c_.color);
        p.fillPath(Shapes::continuousRoundedRect(rect(), 12), ColorPalette::surface());
        p.setPen(QPen(SystemColors::opacity(color, 0.1), 1));
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(rect(), 1), 12));

        const QRectF tile(13, 13, 30, 30);
        HealthLook::paintTile(p, tile, 7, c_.icon, 13, color, 0.14);
        const QFont nameFont = AppFonts::font(12, QFont::DemiBold), detailFont = AppFonts::font(9.5);
        const QFontMetricsF nm(nameFont), dm(detailFont);
        const double textLeft = tile.right() + 8, textWidth = width() - 13 - textLeft;
        // Centres the name and the detail, with 1 px between them, on the tile's vertical centre.
        const double textTop = tile.center().y() - (nm.height() + 1 + dm.height()) / 2;
        p.setFont(nameFont);
        p.setPen(ColorPalette::primaryText());
        p.drawText(QPointF(textLeft, textTop + nm.ascent()), nm.elidedText(c_.name, Qt::ElideRight, textWidth));
        p.setFont(detailFont);
        p.setPen(SystemColors::opacity(ColorPalette::subtleText(), 0.7));
        p.drawText(QPointF(textLeft, textTop + nm.height() + 1 + dm.ascent()), dm.elidedText(c_.detail, Qt::ElideRight, textWidth));

        // The bar row at the bottom.
        const QColor ratio = HealthLook::ratioColor(c_.points, c_.maxPoints);
        const double rowCenter = height() - 13 - 7;
        // Leaves 13 px margins, an 8 px gap and 42 px for the points text; for example, width 200
        // gives a track of 124.
        const double trackWidth = width() - 13 - 13 - 8 - 42;
        const QRectF track(13, rowCenter - 2, trackWidth, 4);
        p.fillPath(Shapes::capsule(track), SystemColors::opacity(Qt::white, 0.06));
        // A maxPoints of 0 gives an empty bar, and the 3 px floor still shows a dot. Example: 6 of
        // 10 on a 124 px track fills 74.4 px.
        const double fraction = c_.maxPoints > 0 ? static_cast<double>(c_.points) / static_cast<double>(c_.maxPoints) : 0.0;
        p.fillPath(Shapes::capsule(QRectF(track.left(), track.top(), std::max(3.0, trackWidth * std::clamp(fraction, 0.0, 1.0)), 4)), ratio);
        p.setFont(AppFonts::font(10.5, QFont::Bold));
        p.setPen(ratio);
        p.drawText(QRectF(track.right() + 8, rowCenter - 10, 42, 20), Qt::AlignRight | Qt::AlignVCenter,
                   HealthLook::pointsText(c_.points, c_.maxPoints));
    }

private:
    Service::Component c_;
};

}  // namespace

// Example: weak "Disk" and "Battery" give kGainsPrefix + "Disk, Battery" + kGainsSuffix, while no
// weak area gives kAllGood.
QString HealthCheckView::scoreSummary(const std::vector<HealthScoreService::Component>& components)
{
    QStringList weak;
    for (const auto& c : components)
        if (HealthLook::isWeak(c.points, c.maxPoints)) weak << c.name;
    return weak.isEmpty() ? kAllGood : kGainsPrefix + weak.join(QStringLiteral(", ")) + kGainsSuffix;
}

// Example: 5 gives "+5" and -3 gives "-3", each followed by kDeltaSuffix; the minus comes from
// QString::number.
QString HealthCheckView::deltaText(std::optional<int64_t> delta)
{
    if (!delta || *delta == 0) return {};
    return (*delta > 0 ? QStringLiteral("+") : QString()) + QString::number(*delta) + kDeltaSuffix;
}

QWidget* HealthCheckView::resultHero()
{
    // Without a score the gauge shows 0 and the verdict label is empty.
    const std::optional<int> score = service_.score();
    const QColor verdict = HealthLook::verdictColor(score);
    auto* hero = new HealthHeroCard(verdict);
    auto* row = new QHBoxLayout(hero);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(28);

    gauge_ = new SpeedometerGauge(score.value_or(0), score, 220);
    row->addWidget(new HealthGlowGauge(gauge_, QSize(250, 220), 280, verdict, 0.1, hero), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    texts->addStretch(1);
    const QString label = score ? Service::verdict(*score).label : QString();
    texts->addWidget(new VerdictLabel(label, verdict, hero), 0, Qt::AlignLeft);
    // heroLines_ gathers the hero's texts in the order shown: the verdict, then the change and the
    // check time when present.
    heroLines_ << label;
    if (const QString delta = deltaText(service_.scoreDelta()); !delta.isEmpty()) {
        // Dereferencing is sound here because a non-empty text implies a delta that is present and
        // non-zero.
        texts->addWidget(new DeltaBadge(*service_.scoreDelta(), hero), 0, Qt::AlignLeft);
        heroLines_ << delta;
    }
    if (const std::optional<Date> last = service_.lastScanDate()) {
        auto* checked = new QHBoxLayout;
        checked->setSpacing(5);
        checked->addWidget(new SymbolView(QStringLiteral("clock"), 10, ColorPalette::subtleText(), hero), 0, Qt::AlignVCenter);
        const QString text = kCheckedPrefix + RelativeDateFormatter(RelativeDateFormatter::Style::named).stringFromNow(*last);
        checked->addWidget(plainLabel(text, AppFonts::font(11), ColorPalette::subtleText(), hero), 0, Qt::AlignVCenter);
        checked->addStretch(1);
        texts->addLayout(checked);
        heroLines_ << text;
    }
    summary_ = scoreSummary(service_.components());
    summaryBlock_ = new TextBlock(summary_, AppFonts::font(11.5), ColorPalette::secondaryText(), 0, hero);
    summaryBlock_->setLineSpacing(3);
    texts->addWidget(summaryBlock_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return hero;
}

QWidget* HealthCheckView::breakdownCard(const HealthScoreService::Component& component)
{
    return new BreakdownCard(component, content_);
}

QWidget* HealthCheckView::tipsSection()
{
    auto* card = new HealthHeroCard(SystemColors::yellow());
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SymbolView(QStringLiteral("lightbulb.fill"), 12, SystemColors::opacity(SystemColors::yellow(), 0.8), card),
                      0, Qt::AlignVCenter);
    header->addWidget(plainLabel(kTipsTitle, AppFonts::font(14, QFont::DemiBold), ColorPalette::primaryText(), card), 0,
                      Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);
    for (const auto& tip : service_.tips()) {
        auto* button = new HealthTipButton(tip, card);
        // The switch throws this screen away: it is asked for, not done, inside the click.
        connect(button, &QAbstractButton::clicked, this, [select = selectMode_, mode = tip.mode] {
            if (select) select(mode);
        });
        column->addWidget(button);
        tipButtons_.push_back(button);
    }
    return card;
}

// --- Tip button ---------------------------------------------------------------------------------

namespace {
QFont tipTitleFont() { return AppFonts::font(12.5, QFont::DemiBold); }
QFont tipDetailFont() { return AppFonts::font(10.5); }
}  // namespace

HealthTipButton::HealthTipButton(const HealthScoreService::Tip& tip, QWidget* parent) : QAbstractButton(parent), tip_(tip)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tip.title);
    // The style receives this button and paintLabel as its label painter; the button does not
    // store it.
    new HoverPillButtonStyle(this, [this](QPainter& p) { paintLabel(p); });
}

// 12 px margin, 34 px tile and 12 px margin make both hints 58 px tall.
QSize HealthTipButton::sizeHint() const { return {400, 12 + 34 + 12}; }
QSize HealthTipButton::minimumSizeHint() const { return {100, 12 + 34 + 12}; }

void HealthTipButton::paintLabel(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = healthTintColor(tip_.color);
    const QRectF box = rect();
    p.fillPath(Shapes::continuousRoundedRect(box, 10), SystemColors::opacity(color, 0.05));
    p.setPen(QPen(SystemColors::opacity(color, 0.12), 1));
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(box, 1), 10));

    const QRectF tile(12, 12, 34, 34);
    HealthLook::paintTile(p, tile, 8, tip_.icon, 15, color, 0.12);
    const QSizeF chevron = Symbols::size(11);
    Symbols::paint(p, QPointF(width() - 12 - chevron.width() / 2, height() / 2.0), QStringLiteral("chevron.right"), 11,
                   SystemColors::opacity(ColorPalette::subtleText(), 0.5));
    const QFontMetricsF tm(tipTitleFont()), dm(tipDetailFont());
    // The text runs from 12 px right of the tile to 12 px left of the chevron, which itself sits
    // 12 px from the right edge.
    const double left = tile.right() + 12, textWidth = width() - 12 - chevron.width() - 12 - left;
    // Centres the title and the detail, with 2 px between them, on the tile's vertical centre.
    const double top = tile.center().y() - (tm.height() + 2 + dm.height()) / 2;
    p.setFont(tipTitleFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(QPointF(left, top + tm.ascent()), tm.elidedText(tip_.title, Qt::ElideRight, textWidth));
    p.setFont(tipDetailFont());
    p.setPen(SystemColors::opacity(ColorPalette::subtleText(), 0.8));
    p.drawText(QPointF(left, top + tm.height() + 2 + dm.ascent()), dm.elidedText(tip_.detail, Qt::ElideRight, textWidth));
}
