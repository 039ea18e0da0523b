/*
 * Builds the column shown before a Clean Mode session and keeps it in step with the settings
 * store. Most blocks are PaintedBlock widgets whose measure and paint closures share the same
 * constants and font metrics, so each block's size always matches what it draws. The reminder
 * pill, the card's unlock hint and the style note read settings or bindings live rather than
 * caching them. refresh() is the one place that re-applies visibility and repaints; it runs at
 * construction, on every AppSettings::changed, after a style pick and on each show.
 */
#include "cleanmode/CleaningIntroView.h"

#include "cleanmode/CleaningUnlock.h"
#include "foundation/AppSettings.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/PaintedButton.h"
#include "kit/PlainLabel.h"
#include "kit/SegmentedPills.h"
#include "kit/ShapeShadowEffect.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <cmath>

namespace {
using SystemColors::opacity;

// Measures shared by each block's measure and paint closures; changing one here moves both the
// size and the drawing together.
constexpr double kSpacing = 20;
constexpr double kPillPadH = 14, kPillPadV = 8, kPillGap = 8, kPillSymbol = 11;
constexpr double kHeroSize = 120, kHeroSymbol = 48;
constexpr double kCardPad = 20, kCardRowGap = 14, kCardRadius = 14, kTile = 28, kRowGap = 12, kHintGap = 10;
constexpr double kButtonPadH = 24, kButtonPadV = 12, kButtonGap = 8, kButtonSymbol = 14, kButtonRadius = 10;
// Applied to the painter only while the button reports itself pressed, so the whole face dims
// together.
constexpr double kPressedOpacity = 0.7;

QFont reminderFont() { return AppFonts::font(11, QFont::Medium); }
QFont rowTitleFont() { return AppFonts::font(12, QFont::DemiBold); }
QFont rowDetailFont() { return AppFonts::font(10); }
QFont subtitleFont() { return AppFonts::font(13); }
QFont buttonFont() { return AppFonts::font(14, QFont::DemiBold); }

// Rounds up so fractional text advances are never clipped: 101.2 by 33.4 becomes 102 by 34.
QSize ceilSize(double w, double h) { return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))}; }

// A block of the column drawn by a function, as tall and wide as its measure says.
class PaintedBlock : public QWidget {
public:
    PaintedBlock(std::function<QSize()> measure, std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
        : QWidget(parent), measure_(std::move(measure)), paint_(std::move(paint))
    {
        // Fixed policy: the layout gives the block exactly its measure, and AlignHCenter then
        // centres it in the column.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The measure runs on each call, so after updateGeometry() the layout picks up a new width, as
    // the reminder text needs.
    QSize sizeHint() const override { return measure_(); }
    QSize minimumSizeHint() const override { return measure_(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint_(p, QRectF(rect()));
    }

private:
    std::function<QSize()> measure_;
    std::function<void(QPainter&, const QRectF&)> paint_;
};

// The taller of the tile and the two text lines with their 1 px gap: a 15 px title over a 13 px
// detail gives 29, above the 28 px tile.
double rowHeight()
{
    return std::max(kTile, QFontMetricsF(rowTitleFont()).height() + 1 + QFontMetricsF(rowDetailFont()).height());
}

// A tile with its symbol, then a title over a one-line detail.
void paintRow(QPainter& p, double top, double left, double width, const QString& icon, const QColor& tileFill,
              double tileRadius, const QColor& symbol, bool boldSymbol, double gap, const QString& title,
              const QColor& titleColor, const QString& detail, const QColor& detailColor)
{
    const double h = rowHeight();
    // The tile is centred vertically in the row, as the text block is below, so either may be the
    // taller.
    const QRectF tile(left, top + (h - kTile) / 2, kTile, kTile);
    p.fillPath(Shapes::continuousRoundedRect(tile, tileRadius), tileFill);
    // A semibold symbol is drawn a little larger, as its heavier strokes would read.
    Symbols::paint(p, tile.center(), icon, boldSymbol ? 12.5 : 12, symbol);
    const QFontMetricsF tm(rowTitleFont()), dm(rowDetailFont());
    const double textLeft = tile.right() + gap;
    const double textTop = top + (h - (tm.height() + 1 + dm.height())) / 2;
    // Both lines are elided to the width left right of the tile, so long text ends in an ellipsis
    // instead of leaving the card.
    const double room = left + width - textLeft;
    p.setFont(rowTitleFont());
    p.setPen(titleColor);
    // Text is drawn at its baseline: the line's top plus the font's ascent.
    p.drawText(QPointF(textLeft, textTop + tm.ascent()), tm.elidedText(title, Qt::ElideRight, room));
    p.setFont(rowDetailFont());
    p.setPen(detailColor);
    p.drawText(QPointF(textLeft, textTop + tm.height() + 1 + dm.ascent()), dm.elidedText(detail, Qt::ElideRight, room));
}
}  // namespace

const std::vector<CleaningIntroView::Feature>& CleaningIntroView::features()
{
    // Built once on the first call and reused afterwards, so the colours are the ones SystemColors
    // gave at that first call.
    static const std::vector<Feature> f = {
        {QStringLiteral("keyboard"), SystemColors::orange(), QStringLiteral("Keyboard locked"),
         QStringLiteral("clean without accidental inputs")},
        {QStringLiteral("hand.point.up.braille.fill"), SystemColors::cyan(), QStringLiteral("Trackpad locked"),
         QStringLiteral("wipe the surface freely")},
        {QStringLiteral("display"), SystemColors::purple(), QStringLiteral("Full protection"),
         QStringLiteral("screen, keyboard, case \u2014 clean everything")},
    };
    return f;
}

QString CleaningIntroView::reminderText(std::optional<int64_t> days)
{
    // No day count means no recorded cleaning, which gets its own wording instead of a number.
    if (!days) return QStringLiteral("You haven't cleaned your Mac yet \u2014 give it a first wipe!");
    return QStringLiteral("It's been %1 days since you last cleaned your Mac \u2014 time for a wipe!").arg(*days);
}

CleaningIntroView::CleaningIntroView(AppSettings& settings, Binding screenCleanStyle, Binding pulseAnimation,
                                     std::function<void()> onActivate, QWidget* parent)
    : QWidget(parent), settings_(settings), screenCleanStyle_(std::move(screenCleanStyle)),
      pulseAnimation_(std::move(pulseAnimation))
{
    // Equal stretches above and below centre the column vertically; the 20 px margins keep it off
    // the edges.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(static_cast<int>(kSpacing));
    column->addStretch(1);

    reminder_ = new PaintedBlock(
        [this] {
            const QFontMetricsF fm(reminderFont());
            // Pad on both sides, the symbol, the gap and the text's advance; the height takes the
            // taller of text and symbol. reminder() is read at each measure, so the width follows
            // the day count.
            return ceilSize(2 * kPillPadH + Symbols::size(kPillSymbol).width() + kPillGap + fm.horizontalAdvance(reminder()),
                            2 * kPillPadV + std::max(fm.height(), Symbols::size(kPillSymbol).height()));
        },
        [this](QPainter& p, const QRectF& r) {
            const QColor orange = SystemColors::orange();
            p.fillPath(Shapes::capsule(r), opacity(orange, 0.1));
            const QSizeF symbol = Symbols::size(kPillSymbol);
            // The symbol is centred half its width past the left padding, so its left edge sits
            // exactly at the padding.
            Symbols::paint(p, QPointF(r.left() + kPillPadH + symbol.width() / 2, r.center().y()), QStringLiteral("sparkles"),
                           kPillSymbol, orange);
            const QFontMetricsF fm(reminderFont());
            p.setFont(reminderFont());
            p.setPen(orange);
            // center().y() - height/2 + ascent puts the text's line box centred on the pill.
            p.drawText(QPointF(r.left() + kPillPadH + symbol.width() + kPillGap, r.center().y() - fm.height() / 2 + fm.ascent()),
                       reminder());
        },
        this);
    column->addWidget(reminder_, 0, Qt::AlignHCenter);

    column->addWidget(new PaintedBlock([] { return ceilSize(kHeroSize, kHeroSize); },
                                       [](QPainter& p, const QRectF& r) {
                                           // The glow's radius is half the 120 px block, so it
                                           // fades from 15% purple at the centre to clear at the
                                           // block's edge.
                                           QRadialGradient glow(r.center(), kHeroSize / 2);
                                           glow.setColorAt(0, opacity(SystemColors::purple(), 0.15));
                                           glow.setColorAt(1, opacity(SystemColors::purple(), 0));
                                           p.setPen(Qt::NoPen);
                                           p.setBrush(glow);
                                           p.drawEllipse(r);
                                           QLinearGradient fill(0, 0, 0, 1);
                                           fill.setColorAt(0, SystemColors::purple());
                                           fill.setColorAt(1, opacity(SystemColors::pink(), 0.7));
                                           Symbols::paintGradient(p, r.center(), QStringLiteral("hands.sparkles.fill"),
                                                                  kHeroSymbol, fill);
                                       },
                                       this),
                      0, Qt::AlignHCenter);

    column->addWidget(plainLabel(kTitle, AppFonts::font(20, QFont::DemiBold), ColorPalette::primaryText(), this), 0,
                      Qt::AlignHCenter);

    column->addWidget(new PaintedBlock(
                          [] {
                              const QFontMetricsF fm(subtitleFont());
                              double w = 0;
                              for (const QString& line : kSubtitle.split(QLatin1Char('\n')))
                                  w = std::max(w, fm.horizontalAdvance(line));
                              // The width is the widest line; the height is two lines and one 4 px
                              // gap, matching the one line break in kSubtitle.
                              return ceilSize(w, 2 * fm.height() + 4);
                          },
                          [](QPainter& p, const QRectF& r) {
                              const QFontMetricsF fm(subtitleFont());
                              p.setFont(subtitleFont());
                              p.setPen(ColorPalette::subtleText());
                              double y = r.top();
                              for (const QString& line : kSubtitle.split(QLatin1Char('\n'))) {
                                  // Each line gets its own full-width rect, so lines of different
                                  // widths are centred independently.
                                  p.drawText(QRectF(r.left(), y, r.width(), fm.height()), Qt::AlignCenter, line);
                                  y += fm.height() + 4;
                              }
                          },
                          this),
                      0, Qt::AlignHCenter);

    column->addWidget(
        new PaintedBlock(
            [] { return ceilSize(kColumnWidth, 2 * kCardPad + 4 * rowHeight() + 4 * kCardRowGap + 5); },
            [this](QPainter& p, const QRectF& r) {
                const QPainterPath card = Shapes::continuousRoundedRect(r, kCardRadius);
                p.fillPath(card, QColor::fromRgbF(0.08f, 0.08f, 0.13f));
                p.setPen(QPen(opacity(Qt::white, 0.06), 1));
                p.setBrush(Qt::NoBrush);
                // The border is inset and its radius reduced by half a pixel so the 1 px line
                // stays inside the filled shape.
                p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), kCardRadius - 0.5));
                const double left = r.left() + kCardPad, width = r.width() - 2 * kCardPad;
                double y = r.top() + kCardPad;
                for (const Feature& f : features()) {
                    paintRow(p, y, left, width, f.icon, opacity(f.color, 0.1), 7, opacity(f.color, 0.8), false, kRowGap,
                             f.title, ColorPalette::primaryText(), f.description, opacity(ColorPalette::subtleText(), 0.6));
                    y += rowHeight() + kCardRowGap;
                }
                // The separator fades in from clear at both ends to 6% white in the middle.
                QLinearGradient separator(left, 0, left + width, 0);
                separator.setColorAt(0, opacity(Qt::white, 0));
                separator.setColorAt(0.5, opacity(Qt::white, 0.06));
                separator.setColorAt(1, opacity(Qt::white, 0));
                p.fillRect(QRectF(left, y + 2, width, 1), separator);
                y += 5 + kCardRowGap;
                const QColor orange = SystemColors::orange();
                // The hint row differs from the feature rows: a bold symbol, a 6 px tile radius,
                // its own gap, and text from unlockHint(), so it names the key and time that will
                // really unlock.
                paintRow(p, y, left, width, QStringLiteral("space"), opacity(orange, 0.1), 6, orange, true, kHintGap,
                         unlockHint(), orange, kHintDetail, opacity(orange, 0.6));
            },
            this),
        0, Qt::AlignHCenter);

    // false picks the keyboard style and true the screen style; the setter writes the binding,
    // then refreshes so the style note follows at once.
    picker_ = new SegmentedPills({{false, kKeyboardStyle}, {true, kScreenStyle}},
                                 {[this] { return QVariant(screenCleanStyle_.get()); },
                                  [this](const QVariant& v) {
                                      screenCleanStyle_.set(v.toBool());
                                      refresh();
                                  }},
                                 SystemColors::purple(), this);
    picker_->setMaximumWidth(static_cast<int>(kColumnWidth));
    column->addWidget(picker_, 0, Qt::AlignHCenter);

    note_ = plainLabel(kStyleNote, AppFonts::font(10), opacity(ColorPalette::subtleText(), 0.6), this);
    column->addWidget(note_, 0, Qt::AlignHCenter);

    const QFontMetricsF bm(buttonFont());
    const QSizeF symbol = Symbols::size(kButtonSymbol);
    // The button's size is fixed here from kActivate and the button font; unlike the painted
    // blocks, it is not measured again.
    button_ = new PaintedButton(
        ceilSize(2 * kButtonPadH + symbol.width() + kButtonGap + bm.horizontalAdvance(kActivate),
                 2 * kButtonPadV + std::max(bm.height(), symbol.height())),
        [](QPainter& p, const QRectF& r, PaintedButton::State state) {
            if (state.pressed) p.setOpacity(kPressedOpacity);
            QLinearGradient fill(r.topLeft(), r.topRight());
            fill.setColorAt(0, SystemColors::purple());
            fill.setColorAt(1, opacity(SystemColors::pink(), 0.7));
            p.fillPath(Shapes::continuousRoundedRect(r, kButtonRadius), fill);
            const QFontMetricsF fm(buttonFont());
            const QSizeF s = Symbols::size(kButtonSymbol);
            const double x = r.left() + kButtonPadH;
            Symbols::paint(p, QPointF(x + s.width() / 2, r.center().y()), QStringLiteral("lock.fill"), kButtonSymbol, Qt::white);
            p.setFont(buttonFont());
            p.setPen(Qt::white);
            p.drawText(QPointF(x + s.width() + kButtonGap, r.center().y() - fm.height() / 2 + fm.ascent()), kActivate);
        },
        std::move(onActivate), this);
    // The shadow's shape is taken from the button's current rect each time, so it follows any
    // resize.
    auto* shadow = new ShapeShadowEffect([this] { return Shapes::continuousRoundedRect(QRectF(button_->rect()), kButtonRadius); },
                                         button_);
    shadow->setShadow(opacity(SystemColors::purple(), 0.3), 8, {0, 4});
    button_->setGraphicsEffect(shadow);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Any settings change can alter the reminder, the overdue state or the unlock hint, so all are
    // re-applied.
    connect(&settings_, &AppSettings::changed, this, &CleaningIntroView::refresh);
    refresh();
}

bool CleaningIntroView::showsReminder() const { return settings_.isCleaningOverdue(); }

QString CleaningIntroView::reminder() const { return reminderText(settings_.daysSinceLastCleaning()); }

bool CleaningIntroView::showsStyleNote() const { return screenCleanStyle_.get(); }

QString CleaningIntroView::unlockHint() const { return CleaningUnlock::from(settings_).introHint(); }

void CleaningIntroView::refresh()
{
    // updateGeometry() is needed as well as the visibility change, since the reminder's width can
    // change while it stays shown.
    reminder_->setVisible(showsReminder());
    reminder_->updateGeometry();
    note_->setVisible(showsStyleNote());
    picker_->update();
    update();
    // Direct children are repainted too, so every painted block re-reads the settings it shows.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->update();
}

void CleaningIntroView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each show sets the pulse flag through its binding and re-applies the settings, so a reminder
    // that became due while hidden appears.
    pulseAnimation_.set(true);
    refresh();
}
