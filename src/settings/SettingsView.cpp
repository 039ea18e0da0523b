/*
 * Implements the settings screen: a painted bar of TabButtons (one per section, in allCases
 * order), a gradient separator, and a scroll area whose column holds only the current tab widget.
 * Selection and hover state live in SettingsView. Each TabButton reads that state through lambdas
 * and reports its own hover back. A click goes through selectSection, which animates each button,
 * repaints the separator and rebuilds the tab with buildTab. The Full Disk Access flag is also
 * kept here: showEvent probes it, and the Permissions tab reads and writes it through a binding.
 * The Section methods map each case to its title, symbol name and colour.
 */
#include "settings/SettingsView.h"

#include "foundation/AppSettings.h"
#include "foundation/ColorPalette.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/ModuleContentColumn.h"
#include "kit/PaintedView.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "platform/FullDiskAccess.h"
#include "settings/AboutSettingsSection.h"
#include "settings/CleanModeSettingsSection.h"
#include "settings/FolderPicker.h"
#include "settings/GeneralSettingsSection.h"
#include "settings/MenuBarSettingsSection.h"
#include "settings/PermissionsSettingsSection.h"
#include "settings/QuarantineSettingsSection.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

using SystemColors::mix;
using SystemColors::opacity;
using Section = SettingsView::SettingsSection;

namespace {
// A 10px-wide transparent vertical scrollbar with a translucent rounded handle. Setting
// add-line/sub-line height to 0 removes the arrow buttons.
const QString kScrollBarStyle = QStringLiteral(
    "QScrollArea { background: transparent; }"
    "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
    "QScrollBar::handle:vertical { background: rgba(255,255,255,0.18); border-radius: 3px; min-height: 28px; }"
    "QScrollBar::handle:vertical:hover { background: rgba(255,255,255,0.3); }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");

// sizeHint and paintEvent share these constants, so the measured tab matches the drawn one.
constexpr double kSymbolPoints = 11;
constexpr double kLabelGap = 7;
constexpr double kPadH = 14;
constexpr double kPadV = 8;

// Only the selected tab uses DemiBold. This changes its width, which is why sync() calls
// updateGeometry.
QFont titleFont(bool semibold) { return AppFonts::font(12, semibold ? QFont::DemiBold : QFont::Normal); }

// One tab of the bar; what it shows comes from the screen's selection and hover state.
class TabButton : public QAbstractButton {
public:
    TabButton(Section section, std::function<bool()> isSelected, std::function<bool()> isHovered,
              std::function<void(bool)> hover, QWidget* parent = nullptr)
        : QAbstractButton(parent), section_(section), isSelected_(std::move(isSelected)),
          isHovered_(std::move(isHovered)), hover_(std::move(hover)),
          selection_(new AnimatedValue(isSelected_() ? 1 : 0, this))
    {
        // The button text is the section's title. sizeHint and paintEvent both measure it.
        setText(section.rawValue());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        // Each animation step repaints. qOverload picks the no-argument QWidget::update slot.
        connect(selection_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    }

    void sync()
    {
        // The previously selected tab springs to 0 and the new one to 1. Tabs whose state did not
        // change just re-target their current value.
        selection_->animateTo(isSelected_() ? 1 : 0, Motion::spring(0.3, 0.8));
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(titleFont(isSelected_()));
        const QSizeF symbol = Symbols::size(kSymbolPoints);
        // For example, with a symbol 14 wide and text 60 wide: 14 + 7 + 60 + 28 = 109 before
        // rounding up. Height = the larger height + 16.
        const double w = symbol.width() + kLabelGap + metrics.horizontalAdvance(text()) + 2 * kPadH;
        const double h = std::max(symbol.height(), metrics.height()) + 2 * kPadV;
        return {int(std::ceil(w)), int(std::ceil(h))};
    }
    // Returning the full hint as the minimum stops the bar layout from squeezing a tab below its
    // label.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void enterEvent(QEnterEvent* e) override
    {
        // Hover is reported to SettingsView, which records it and repaints every tab, so hover
        // state lives in one place.
        hover_(true);
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override
    {
        hover_(false);
        QAbstractButton::leaveEvent(e);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hovered = isHovered_();
        // Clamped so colour mixing stays between the off and on looks even if the animated value
        // goes outside 0..1.
        const double t = std::clamp(selection_->value(), 0.0, 1.0);
        // Both looks use the current hover state, and every colour is blended by t. The font
        // weight switches at once rather than animating.
        const SettingsView::TabLook off = SettingsView::tabLook(section_, false, hovered);
        const SettingsView::TabLook on = SettingsView::tabLook(section_, true, hovered);
        const QRectF r = QRectF(rect());
        const QPainterPath shape = Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), 8);
        p.fillPath(shape, mix(off.fill, on.fill, t));
        p.setPen(QPen(mix(off.outline, on.outline, t), 1));
        p.drawPath(shape);

        const QFont font = titleFont(isSelected_());
        const QSizeF symbol = Symbols::size(kSymbolPoints);
        const double labelWidth = symbol.width() + kLabelGap + QFontMetricsF(font).horizontalAdvance(text());
        // The symbol-plus-title block is centred the same way as labelButton's.
        double x = r.center().x() - labelWidth / 2;
        Symbols::paint(p, QPointF(x + symbol.width() / 2, r.center().y()), section_.symbol(), kSymbolPoints,
                       mix(off.symbol, on.symbol, t));
        x += symbol.width() + kLabelGap;
        p.setFont(font);
        p.setPen(mix(off.title, on.title, t));
        p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    Section section_;
    std::function<bool()> isSelected_;
    std::function<bool()> isHovered_;
    std::function<void(bool)> hover_;
    AnimatedValue* selection_;
};
}  // namespace

QString Section::rawValue() const
{
    switch (case_) {
    case general: return QStringLiteral("General");
    case menuBar: return QStringLiteral("Menu Bar");
    case quarantine: return QStringLiteral("Quarantine");
    case cleanMode: return QStringLiteral("Clean Mode");
    case permissions: return QStringLiteral("Permissions");
    case about: return QStringLiteral("About");
    }
    // Reached only for a value outside the enum's cases, which yields an empty title. symbol() and
    // color() fall back the same way.
    return {};
}

QString Section::symbol() const
{
    switch (case_) {
    case general: return QStringLiteral("gearshape");
    case menuBar: return QStringLiteral("menubar.rectangle");
    case quarantine: return QStringLiteral("shield.lefthalf.filled");
    case cleanMode: return QStringLiteral("hands.sparkles.fill");
    case permissions: return QStringLiteral("lock.shield.fill");
    case about: return QStringLiteral("info.circle");
    }
    return {};
}

QColor Section::color() const
{
    switch (case_) {
    case general: return SystemColors::blue();
    case menuBar: return SystemColors::teal();
    case quarantine: return SystemColors::orange();
    case cleanMode: return SystemColors::purple();
    case permissions: return SystemColors::green();
    case about: return SystemColors::cyan();
    }
    return {};
}

const std::vector<Section>& Section::allCases()
{
    // The order matches the enum, so an index into this list, and into tabButtons_, equals
    // value().
    static const std::vector<Section> all = {general, menuBar, quarantine, cleanMode, permissions, about};
    return all;
}

std::optional<Section> Section::fromRawValue(const QString& text)
{
    // An exact, case-sensitive title match. Unknown text gives nullopt.
    for (Section s : allCases())
        if (s.rawValue() == text) return s;
    return std::nullopt;
}

SettingsView::TabLook SettingsView::tabLook(SettingsSection section, bool selected, bool hovered)
{
    const QColor color = section.color();
    // Three tiers are checked in order. Selected gives the full colour, a tinted fill and an
    // outline, and is the only tier with semibold. Hovered gives dimmed colours and a faint fill.
    // Idle gives subtle text colours and no fill or outline.
    if (selected) return {color, ColorPalette::primaryText(), opacity(color, 0.1), opacity(color, 0.15), true};
    if (hovered)
        return {opacity(color, 0.7), opacity(ColorPalette::primaryText(), 0.7), opacity(Qt::white, 0.04), Qt::transparent,
                false};
    return {opacity(ColorPalette::subtleText(), 0.5), opacity(ColorPalette::subtleText(), 0.6), Qt::transparent,
            Qt::transparent, false};
}

SettingsView::SettingsView(QWidget* parent) : QWidget(parent), settings_(AppSettings::shared())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The bar is a translucent dark fill behind the tab buttons.
    auto* bar = new PaintedView(QSize(0, 0), [](QPainter& p, const QRectF& r) {
        p.fillRect(r, opacity(QColor::fromRgbF(0.05f, 0.05f, 0.08f), 0.5));
    });
    // Cleared explicitly because this attribute also covers child widgets, and the tab buttons
    // inside must get clicks.
    bar->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(20, 10, 20, 10);
    barRow->setSpacing(4);
    // Buttons are pushed in allCases order, so tabButtons_[value()] is that section's button.
    for (Section section : Section::allCases()) {
        auto* button = new TabButton(
            section, [this, section] { return selectedSection_ == section; },
            [this, section] { return hoveredSection_ == section; },
            [this, section](bool entered) { setHovered(section, entered); });
        connect(button, &QAbstractButton::clicked, this, [this, section] { selectSection(section); });
        barRow->addWidget(button, 0, Qt::AlignVCenter);
        tabButtons_.push_back(button);
    }
    // The stretch keeps the tabs packed at the leading end of the bar.
    barRow->addStretch(1);
    layout->addWidget(bar);

    // The gradient runs from the selected colour at 0.4, through 0.05 at the midpoint, to
    // transparent. separatorColor() returns the leading stop.
    separator_ = new PaintedView(QSize(0, 1), [this](QPainter& p, const QRectF& r) {
        const QColor color = selectedSection_.color();
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, opacity(color, 0.4));
        g.setColorAt(0.5, opacity(color, 0.05));
        g.setColorAt(1, Qt::transparent);
        p.fillRect(r, g);
    });
    layout->addWidget(separator_);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A resizable widget makes the holder follow the viewport width, so only vertical scrolling
    // happens.
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(kScrollBarStyle);
    auto* tabHost = new QWidget;
    tabColumn_ = new QVBoxLayout(tabHost);
    tabColumn_->setContentsMargins(0, 0, 0, 0);
    tabColumn_->setSpacing(0);
    // The column's side margins come from ModuleContentColumn (24); top and bottom make 24 too.
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* holderColumn = new QVBoxLayout(holder);
    // The bottom margin subtracts the column's own bottom margin, so the two together add up to
    // 24.
    holderColumn->setContentsMargins(0, 24, 0, 24 - ModuleContentColumn::kBottomMargin);
    holderColumn->setSpacing(0);
    holderColumn->addWidget(moduleContentColumn(tabHost, kMaxColumnWidth));
    // The stretch keeps a short tab at the top instead of spreading it through the viewport.
    holderColumn->addStretch(1);
    scroll_->setWidget(holder);
    layout->addWidget(scroll_, 1);

    // Builds the initial tab, General, because selectedSection_ starts there.
    buildTab();
}

QAbstractButton* SettingsView::tabButton(SettingsSection section) const
{
    // This depends on tabButtons_ following enum order. at() throws if the index is out of range.
    return tabButtons_.at(static_cast<size_t>(section.value()));
}

QColor SettingsView::separatorColor() const { return opacity(selectedSection_.color(), 0.4); }

void SettingsView::selectSection(SettingsSection section)
{
    // Re-clicking the selected tab returns early, so the tab is not rebuilt and the scroll
    // position is not reset.
    if (section == selectedSection_) return;
    selectedSection_ = section;
    for (QAbstractButton* b : tabButtons_) static_cast<TabButton*>(b)->sync();
    separator_->update();
    buildTab();
}

void SettingsView::setHovered(SettingsSection section, bool entered)
{
    // A leave clears only its own section, so an enter on the next tab that arrives before the old
    // tab's leave is not wiped out.
    if (entered) hoveredSection_ = section;
    else if (hoveredSection_ == section) hoveredSection_.reset();
    for (QAbstractButton* b : tabButtons_) b->update();
}

void SettingsView::buildTab()
{
    // The old tab is detached and hidden now but deleted later from the event loop, so it is not
    // destroyed while one of its own events may still be running. tab_ is a QPointer and becomes
    // null once the tab is gone.
    if (tab_) {
        tabColumn_->removeWidget(tab_);
        tab_->hide();
        tab_->deleteLater();
    }
    QWidget* tab = nullptr;
    switch (selectedSection_.value()) {
    case Section::general: tab = new GeneralSettingsSection(settings_, FolderPicker::standard()); break;
    case Section::menuBar: tab = new MenuBarSettingsSection(settings_); break;
    case Section::quarantine: tab = new QuarantineSettingsSection(settings_); break;
    case Section::cleanMode: tab = new CleanModeSettingsSection(settings_); break;
    case Section::permissions:
        // The Permissions tab gets a binding to hasFullDiskAccess_. Its writes go through
        // setHasFullDiskAccess, which refreshes it.
        tab = new PermissionsSettingsSection({[this] { return hasFullDiskAccess_; },
                                              [this](bool granted) { setHasFullDiskAccess(granted); }});
        break;
    case Section::about: tab = new AboutSettingsSection; break;
    }
    tab_ = tab;
    tabColumn_->addWidget(tab);
    // Each newly built tab starts scrolled to the top.
    scroll_->verticalScrollBar()->setValue(0);
}

// The probed path is the home directory joined with "/Library/Mail".
bool SettingsView::probeDiskAccess() { return FullDiskAccess::check({Paths::homeDirectory() + kMailFolder}); }

void SettingsView::checkDiskAccess() { setHasFullDiskAccess(probeDiskAccess()); }

void SettingsView::setHasFullDiskAccess(bool granted)
{
    hasFullDiskAccess_ = granted;
    // The cast yields null unless the current tab is the Permissions tab, so other tabs are not
    // touched.
    if (auto* permissions = qobject_cast<PermissionsSettingsSection*>(tab_.data())) permissions->refresh();
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shows that come from the window system, such as restoring a minimised window, are skipped.
    // Only shows the application causes trigger a new probe.
    if (!event->spontaneous()) checkDiskAccess();
}
