/*
 * Builds the quick actions card from three kinds of widget. DashboardQuickActionsSection stacks a
 * painted title line, the Smart Clean card and two rows of four DashboardActionPill, taken in
 * order from actions(). Each click is wired to selectMode with that button's mode, and the Smart
 * Clean card opens the cleaner. Pills paint through the HoverPillButtonStyle callback. The Smart
 * Clean card paints itself under a shadow effect, dims while held, and reads its subtitle from
 * CleanupHistory on each paint.
 */
#include "dashboard/DashboardQuickActionsSection.h"

#include "dashboard/DashboardStyle.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/HoverPillButtonStyle.h"
#include "kit/ShapeShadowEffect.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace DashboardStyle;

namespace {
// Pill padding above and below, gap between symbol and title, tile radius; then the Smart Clean
// card's padding, gaps and radius.
constexpr double kPillPadV = 14, kPillSpacing = 8, kPillRadius = 10;
constexpr double kCleanPad = 14, kCleanSpacing = 10, kCleanRadius = 10;
constexpr int kStackSpacing = 12, kRowSpacing = 10;

QFont pillFont() { return AppFonts::font(10, QFont::Medium); }
QFont cardTitleFont() { return AppFonts::font(13, QFont::DemiBold); }
QFont cardSubtitleFont() { return AppFonts::font(10); }
QFont titleFont() { return AppFonts::font(14, QFont::DemiBold); }
}  // namespace

// --- pill ---------------------------------------------------------------------------------------

DashboardActionPill::DashboardActionPill(const QString& title, AppMode mode, QWidget* parent)
    : QAbstractButton(parent), mode_(mode),
      style_(new HoverPillButtonStyle(this, [this](QPainter& p) { paintLabel(p); }))
{
    // The title is kept as the button's text, which sizeHint() and paintLabel() read.
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DashboardActionPill::sizeHint() const
{
    // Padding, symbol, gap and one title line; for example, a 20-tall symbol and a 13-tall line
    // give 28+20+8+13 = 69.
    const double h = 2 * kPillPadV + Symbols::size(16).height() + kPillSpacing + lineHeight(pillFont());
    // The width is only a floor of text plus 16; the row's stretch sets the real width.
    return QSize(int(std::ceil(textWidth(pillFont(), text()))) + 16, int(std::ceil(h)));
}

void DashboardActionPill::paintLabel(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    paintTile(p, r, kPillRadius, SystemColors::opacity(Qt::white, 0.03), SystemColors::opacity(Qt::white, 0.06));
    const double symbol = Symbols::size(16).height();
    // The symbol is centred across the pill, its top one padding below the tile's top.
    Symbols::paint(p, QPointF(r.center().x(), r.top() + kPillPadV + symbol / 2), mode_.iconName(), 16,
                   SystemColors::opacity(Qt::white, 0.6));
    // The title line is inset 4 on each side and centred, starting one gap below the symbol.
    drawLine(p, QRectF(r.left() + 4, r.top() + kPillPadV + symbol + kPillSpacing, r.width() - 8, lineHeight(pillFont())),
             pillFont(), ColorPalette::secondaryText(), text(), Qt::AlignCenter);
}

// --- Smart Clean card ---------------------------------------------------------------------------

DashboardSmartCleanCard::DashboardSmartCleanCard(CleanupHistory history, QWidget* parent)
    : QAbstractButton(parent), history_(std::move(history))
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The shape is computed from the current rect each time it is asked for, so the shadow follows
    // resizes.
    auto* shadow = new ShapeShadowEffect([this] { return Shapes::continuousRoundedRect(QRectF(rect()), kCleanRadius); }, this);
    shadow->setShadow(SystemColors::opacity(ColorPalette::accent(), 0.2), 8, QPointF(0, 4));
    setGraphicsEffect(shadow);
}

QString DashboardSmartCleanCard::subtitle(std::optional<int64_t> days)
{
    if (!days) return kNoCleanup;
    // A negative count is clamped to 0. The singular form holds up to 6 days: 6 gives "Last
    // cleanup 6d ago", 7 gives "Last cleanup 7 days ago".
    const int64_t d = std::max<int64_t>(0, *days);
    return d < 7 ? QStringLiteral("Last cleanup %1d ago").arg(d) : QStringLiteral("Last cleanup %1 days ago").arg(d);
}

// Read when asked, so each paint reflects the history at that moment.
QString DashboardSmartCleanCard::subtitle() const { return subtitle(history_.daysSinceLastCleanup()); }

QSize DashboardSmartCleanCard::sizeHint() const
{
    // The same 2-pixel gap between title and subtitle that paintEvent() uses.
    const double text = lineHeight(cardTitleFont()) + 2 + lineHeight(cardSubtitleFont());
    return QSize(300, int(std::ceil(2 * kCleanPad + std::max(text, Symbols::size(18).height()))));
}

void DashboardSmartCleanCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The plain button style: the whole card dims while held down.
    if (isDown()) p.setOpacity(0.75);
    const QRectF r(rect());
    QLinearGradient gradient(r.topLeft(), r.topRight());
    gradient.setColorAt(0, ColorPalette::accent());
    gradient.setColorAt(1, SystemColors::opacity(SystemColors::purple(), 0.7));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    // The gradient runs left to right, from the accent colour to a translucent purple.
    p.drawPath(Shapes::continuousRoundedRect(r, kCleanRadius));

    const double symbol = Symbols::size(18).width();
    // The sparkles symbol sits one padding from the left edge; the chevron sits one padding from
    // the right.
    Symbols::paint(p, QPointF(r.left() + kCleanPad + symbol / 2, r.center().y()), QStringLiteral("sparkles"), 18, Qt::white);
    const double chevron = Symbols::size(12).width();
    Symbols::paint(p, QPointF(r.right() - kCleanPad - chevron / 2, r.center().y()), QStringLiteral("chevron.right"), 12,
                   SystemColors::opacity(Qt::white, 0.6));
    const double textLeft = r.left() + kCleanPad + symbol + kCleanSpacing;
    // The texts take the width between the symbol's gap and the chevron's gap.
    const double textWidthAvailable = r.right() - kCleanPad - chevron - kCleanSpacing - textLeft;
    const double titleH = lineHeight(cardTitleFont()), subtitleH = lineHeight(cardSubtitleFont());
    // The title and subtitle, with their 2-pixel gap, are centred on the card's middle line.
    const double top = r.center().y() - (titleH + 2 + subtitleH) / 2;
    drawLine(p, QRectF(textLeft, top, textWidthAvailable, titleH), cardTitleFont(), Qt::white, kTitle);
    drawLine(p, QRectF(textLeft, top + titleH + 2, textWidthAvailable, subtitleH), cardSubtitleFont(),
             SystemColors::opacity(Qt::white, 0.7), subtitle());
}

// --- the card -----------------------------------------------------------------------------------

const std::vector<DashboardQuickActionsSection::Action>& DashboardQuickActionsSection::actions()
{
    // The constructor indexes this list from 0 to 7, so it must keep eight entries in row order.
    static const std::vector<Action> all = {
        {QStringLiteral("Duplicates"), AppMode::duplicates},   {QStringLiteral("Large Files"), AppMode::largeFiles},
        {QStringLiteral("Space Scanner"), AppMode::scanner},   {QStringLiteral("Uninstaller"), AppMode::uninstaller},
        {QStringLiteral("Maintenance"), AppMode::maintenance}, {QStringLiteral("Startup"), AppMode::startupItems},
        {QStringLiteral("Dev Cleanup"), AppMode::devCleanup},  {QStringLiteral("Privacy"), AppMode::privacy},
    };
    return all;
}

DashboardQuickActionsSection::DashboardQuickActionsSection(CleanupHistory history, std::function<void(AppMode)> selectMode,
                                                           QWidget* parent)
    : QWidget(parent), smartClean_(new DashboardSmartCleanCard(std::move(history), this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    const int pad = int(kCardPadding);
    // The same padding paintEvent() uses to place the painted title.
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(kStackSpacing);
    // The title, painted with the card, takes its line's height; a spacer gets no layout spacing,
    // so the title's gap is added to it.
    column->addSpacing(int(lineHeight(titleFont())) + kStackSpacing);
    column->addWidget(smartClean_);
    // The Smart Clean card always opens the cleaner.
    connect(smartClean_, &QAbstractButton::clicked, this, [selectMode] { selectMode(AppMode::cleaner); });
    for (size_t row = 0; row < 2; ++row) {
        auto* line = new QHBoxLayout;
        line->setSpacing(kRowSpacing);
        // Row 0 takes entries 0–3 and row 1 takes entries 4–7.
        for (size_t i = row * 4; i < row * 4 + 4; ++i) {
            auto* pill = new DashboardActionPill(actions()[i].title, actions()[i].mode, this);
            // The mode is captured by value for each pill, independent of the loop.
            connect(pill, &QAbstractButton::clicked, this, [selectMode, mode = actions()[i].mode] { selectMode(mode); });
            // Stretch 1 on every pill, so each row splits its width equally.
            line->addWidget(pill, 1);
            pills_.push_back(pill);
        }
        column->addLayout(line);
    }
}

void DashboardQuickActionsSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QRectF(rect()));
    // Drawn at the top padding, inside the height the spacer reserves above the Smart Clean card.
    drawLine(p, QRectF(kCardPadding, kCardPadding, width() - 2 * kCardPadding, lineHeight(titleFont())), titleFont(),
             ColorPalette::primaryText(), kTitle);
}
