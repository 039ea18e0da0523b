/*
 * Builds the sidebar column: a brand header fixed at the top, then a scroll area with one heading
 * per navigation section followed by that section's mode rows and a gradient divider, then an
 * empty bottom layout. The constructor stores each SidebarModeButton in buttons_ under its mode
 * value, forwards its clicks through modeClicked and follows its hover in hoveredMode_. setAppMode
 * selects the matching button and deselects all others. refreshActivity sets each button's
 * activity dot from modeHasBackgroundActivity; it runs once at construction and again on every
 * ActivityTracker change.
 */
#include "shell/Sidebar.h"

#include "foundation/ActivityTracker.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "shell/AppStyle.h"
#include "shell/SidebarModeButton.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr const char* kBrandName = "Mirel's Reradaz";

// A 1 pt line under the navigation: accent 20 % → white 6 % → clear.
class NavigationDivider : public QWidget {
public:
    // The height is 14 px above the line, the 1 px line itself, and 14 px below it.
    explicit NavigationDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1 + 14 + 14); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The line is inset 16 px on each side. For example, a 220 px wide divider gives a line
        // from x 16 to x 204 at y 14.
        const QRectF line(16, 14, width() - 32, 1);
        QLinearGradient g(line.topLeft(), line.topRight());
        g.setColorAt(0, SystemColors::opacity(ColorPalette::accent(), 0.2));
        g.setColorAt(0.5, SystemColors::opacity(Qt::white, 0.06));
        g.setColorAt(1, Qt::transparent);
        p.fillRect(line, g);
    }
};
}  // namespace

// Each mode has a fixed HSB tint, except two modes that take palette colours; settings is a
// neutral grey because its saturation is 0. The return after the switch covers any value no case
// names.
QColor Sidebar::modeAccentColor(AppMode mode)
{
    using ColorPalette::fromHsb;
    switch (mode.value()) {
    case AppMode::dashboard: return fromHsb(0.55, 0.6, 0.9);
    case AppMode::healthCheck: return SystemColors::mint();
    case AppMode::scanner: return ColorPalette::accent();
    case AppMode::cleaner: return fromHsb(0.8, 0.6, 0.9);
    case AppMode::uninstaller: return fromHsb(0.78, 0.65, 0.85);
    case AppMode::duplicates: return fromHsb(0.72, 0.55, 0.85);
    case AppMode::similarPhotos: return fromHsb(0.92, 0.55, 0.9);
    case AppMode::quarantine: return fromHsb(0.08, 0.7, 0.9);
    case AppMode::largeFiles: return fromHsb(0.1, 0.7, 0.9);
    case AppMode::startupItems: return fromHsb(0.28, 0.6, 0.8);
    case AppMode::maintenance: return fromHsb(0.6, 0.55, 0.85);
    case AppMode::devCleanup: return fromHsb(0.05, 0.6, 0.85);
    case AppMode::privacy: return fromHsb(0.9, 0.55, 0.85);
    case AppMode::cleaningMode: return fromHsb(0.82, 0.6, 0.85);
    case AppMode::snapshots: return fromHsb(0.55, 0.5, 0.85);
    case AppMode::settings: return fromHsb(0, 0, 0.7);
    }
    return ColorPalette::accent();
}

// The header stays fixed, and the scroll area takes all spare height (stretch 1) with both scroll
// bars hidden. bottomLayout_ sits below the scroll area, so whatever goes into it stays in view
// however the navigation scrolls.
Sidebar::Sidebar(std::function<bool()> isScannerWorking, QWidget* parent)
    : QWidget(parent), isScannerWorking_(std::move(isScannerWorking))
{
    setObjectName(QStringLiteral("Sidebar"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SidebarBrandHeader(this));

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the content do not fill their backgrounds, so the sidebar's own painted
    // background and glow show through behind the rows.
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(false);
    scrollLayout_ = new QVBoxLayout(content);
    scrollLayout_->setContentsMargins(0, 0, 0, 0);
    scrollLayout_->setSpacing(0);

    auto* nav = new QVBoxLayout;
    nav->setContentsMargins(12, 0, 12, 0);
    nav->setSpacing(4);
    // The first section heading gets no top padding, and every later heading gets 10 px to
    // separate it from the rows above.
    bool first = true;
    for (AppMode::NavSection section : AppMode::NavSection::allCases()) {
        nav->addWidget(new SidebarSectionHeader(section.rawValue(), 10, first ? 0 : 10, content));
        first = false;
        for (AppMode mode : section.modes()) {
            auto* button = new SidebarModeButton(mode, modeAccentColor(mode), content);
            // modeButton and setAppMode reach the rows through this map, keyed by the mode's
            // integer value.
            buttons_.insert(mode.value(), button);
            connect(button, &SidebarModeButton::clicked, this, &Sidebar::modeClicked);
            // Entering a row records its mode. Leaving clears hoveredMode_ only if it still names
            // that row, so a leave arriving after the next row's enter does not erase the newer
            // hover.
            connect(button, &SidebarModeButton::hoverChanged, this, [this](AppMode m, bool hovered) {
                if (hovered) hoveredMode_ = m;
                else if (hoveredMode_ == m) hoveredMode_.reset();
            });
            nav->addWidget(button);
        }
    }
    scrollLayout_->addLayout(nav);
    scrollLayout_->addWidget(new NavigationDivider(content));
    // The content widget is handed over after its layout is filled. With setWidgetResizable(true)
    // it is sized to the viewport width.
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);

    bottomLayout_ = new QVBoxLayout;
    bottomLayout_->setContentsMargins(0, 0, 0, 0);
    bottomLayout_->setSpacing(0);
    column->addLayout(bottomLayout_);

    // The scanner's state is read from isScannerWorking_ only when refreshActivity runs; no
    // connection here follows it on its own.
    connect(&ActivityTracker::shared(), &ActivityTracker::changed, this, &Sidebar::refreshActivity);
    // This starts with dashboard selected, matching appMode_'s default, and computes the first
    // activity dots.
    setAppMode(AppMode::dashboard);
    refreshActivity();
}

void Sidebar::setAppMode(AppMode mode)
{
    appMode_ = mode;
    // setSelected returns early on an unchanged state, so a mode switch only animates the
    // previously selected row and the newly selected one.
    for (auto it = buttons_.begin(); it != buttons_.end(); ++it) it.value()->setSelected(it.value()->mode() == mode);
}

bool Sidebar::modeHasBackgroundActivity(AppMode mode) const
{
    switch (mode.value()) {
    // An empty callback counts as no activity, rather than calling an empty std::function.
    case AppMode::scanner: return isScannerWorking_ && isScannerWorking_();
    // The row lights only while the tracker reports an entry under exactly this name as active.
    case AppMode::cleaner: return ActivityTracker::shared().isActive(QStringLiteral("Smart Clean"));
    case AppMode::duplicates: return ActivityTracker::shared().isActive(QStringLiteral("Duplicates"));
    default: return false;
    }
}

void Sidebar::refreshActivity()
{
    // std::as_const keeps the QHash from detaching while it is iterated.
    for (SidebarModeButton* b : std::as_const(buttons_)) b->setHasActivity(modeHasBackgroundActivity(b->mode()));
}

void Sidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorPalette::sidebarBackground());
    // A faint accent glow fades to clear over the top half of the sidebar. For example, at 800 px
    // height it covers y 0 to 400.
    QLinearGradient glow(0, 0, 0, height() / 2.0);
    glow.setColorAt(0, SystemColors::opacity(ColorPalette::accent(), 0.03));
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(0, 0, width(), height() / 2.0), glow);
}

SidebarBrandHeader::SidebarBrandHeader(QWidget* parent) : QWidget(parent)
{
    // The height is a 30 px top margin, the 34 px icon, and 16 px below it; sizeHint returns the
    // same sum.
    setFixedHeight(30 + 34 + 16);
}

void SidebarBrandHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF icon(16, 30, 34, 34);
    // The clip, the shadow and the fallback fill all use this 8 px rounded square, so the icon and
    // its placeholder share one outline.
    const QPainterPath clip = Shapes::continuousRoundedRect(icon, 8);
    ShadowPainter::drawShadow(p, clip, SystemColors::opacity(ColorPalette::accent(), 0.2), 6);
    const QIcon appIcon = AppStyle::appIcon();
    if (!appIcon.isNull()) {
        p.save();
        p.setClipPath(clip);
        appIcon.paint(&p, icon.toRect());
        p.restore();
    } else {
        p.fillPath(clip, SystemColors::opacity(ColorPalette::accent(), 0.2));
        Symbols::paint(p, icon.center(), QStringLiteral("internaldrive.fill"), 16, ColorPalette::accent());
    }
    p.setFont(AppFonts::font(15, QFont::Bold));
    p.setPen(ColorPalette::primaryText());
    // The text starts 10 px right of the icon and stops 16 px before the right edge. At width 220
    // that is x 60 with width 144.
    p.drawText(QRectF(icon.right() + 10, icon.top(), width() - icon.right() - 26, icon.height()),
               Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(kBrandName));
}

SidebarSectionHeader::SidebarSectionHeader(const QString& title, int leftPadding, int topPadding, QWidget* parent)
    : QWidget(parent), text_(Sidebar::sectionHeaderText(title)), left_(leftPadding), top_(topPadding)
{
    // The height follows the font: top padding, one line of text, and 2 px below.
    setFixedHeight(sizeHint().height());
}

QSize SidebarSectionHeader::sizeHint() const
{
    const QFontMetrics fm(AppFonts::font(9, QFont::DemiBold));
    // The 2 px added here is the same bottom gap that paintEvent leaves out of its text band.
    return {Sidebar::kWidth, top_ + fm.height() + 2};
}

void SidebarSectionHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(AppFonts::font(9, QFont::DemiBold));
    p.setPen(ColorPalette::subtleText());
    // The text is inset left_ on both sides and centred in the band from top_ down to 2 px above
    // the bottom.
    p.drawText(QRectF(left_, top_, width() - 2 * left_, height() - top_ - 2), Qt::AlignLeft | Qt::AlignVCenter, text_);
}
