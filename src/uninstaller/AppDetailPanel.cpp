/*
 * Shows one installed app for uninstalling: a header with its icon, name, bundle id and three size
 * cards, a list of its related files with checkboxes, and a bottom bar with an "include app" tick,
 * the amount to free and the uninstall button. Every choice lives in the shared UninstallerState;
 * the panel and its RelatedFileList only read and change that state and call the changed callback,
 * which the owner uses to repaint and react. All geometry is derived from font line heights and
 * symbol sizes each time it is needed, so painting and hit-testing use the same rects. A control
 * acts only when the left button is both pressed and released over it.
 */
#include "uninstaller/AppDetailPanel.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "foundation/Paths.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "platform/FileRevealer.h"
#include "uninstaller/RelatedFileRow.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace D = Painting;

namespace {
// Header, card, section, bar and button spacings in pixels, shared by the height helpers, the
// hit-test rects and the painting so they stay in step.
constexpr double kHeaderPad = 16, kHeaderSpacing = 14, kIcon = 52, kIconRadius = 12, kIdentitySpacing = 4;
constexpr double kCardSpacing = 16, kCardPadV = 10, kCardInner = 6, kCardRadius = 10;
constexpr double kSectionPadH = 16, kSectionPadV = 10, kCapsulePadH = 10, kCapsulePadV = 4;
constexpr double kBarPadH = 16, kBarPadV = 12, kBarSpacing = 12, kCheckSpacing = 6;
constexpr double kButtonPadH = 18, kButtonPadV = 9, kButtonRadius = 8, kButtonSpacing = 6;
constexpr double kDisabledOpacity = 0.5;

QFont nameFont() { return AppFonts::font(18, QFont::Bold); }
QFont idFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(11);
    return f;
}
QFont cardValueFont() { return AppFonts::font(14, QFont::Bold); }
QFont cardLabelFont() { return AppFonts::font(9); }
QFont sectionFont() { return AppFonts::font(12, QFont::DemiBold); }
QFont capsuleFont() { return AppFonts::font(10, QFont::Medium); }
QFont includeFont() { return AppFonts::font(11); }
QFont amountFont() { return AppFonts::font(12, QFont::DemiBold); }
QFont buttonFont() { return AppFonts::font(12, QFont::DemiBold); }
QFont noLeftoversFont() { return AppFonts::font(13); }
QFont onlyBundleFont() { return AppFonts::font(11); }

// Card content is stacked top to bottom: padding, a 14-point symbol, gap, value line, gap, label
// line, padding; paintHeader advances y through the same sequence.
double cardHeight()
{
    return kCardPadV + Symbols::size(14).height() + kCardInner + D::lineHeight(cardValueFont()) + kCardInner +
           D::lineHeight(cardLabelFont()) + kCardPadV;
}

// The name and bundle-id lines form a column; with an icon the row is the taller of the 52-pixel
// icon and that column, so one of the two is centred against the other.
double identityHeight(bool hasIcon)
{
    const double column = D::lineHeight(nameFont()) + kIdentitySpacing + D::lineHeight(idFont());
    return hasIcon ? std::max(kIcon, column) : column;
}

// Width is padding, 11-point symbol, gap, label and padding; height is padding around the taller
// of the symbol and the label line. Used by both uninstallRect and barHeight.
QSizeF uninstallButtonSize()
{
    return {kButtonPadH + Symbols::size(11).width() + kButtonSpacing + D::textWidth(buttonFont(), AppDetailPanel::kUninstall) +
                kButtonPadH,
            kButtonPadV + std::max(Symbols::size(11).height(), D::lineHeight(buttonFont())) + kButtonPadV};
}
}  // namespace

// --- RelatedFileList -----------------------------------------------------------------------------

RelatedFileList::RelatedFileList(AppDetailPanel& panel, QWidget* parent)
    : UninstallerRowList({0, 12, 12, 3}, parent), m_panel(panel)
{
}

// Zero rows while no app is selected, so the list never indexes into app() then.
size_t RelatedFileList::rowCount() const
{
    return m_panel.state().selectedApp ? m_panel.app().relatedPaths.size() : 0;
}

double RelatedFileList::rowHeight() const { return RelatedFileRow::height(); }

// Out-of-range indexes give an empty rect, which contains no point, so takesPress is false for
// them. A throwaway unselected row is built only to ask where its checkbox would sit.
QRectF RelatedFileList::checkboxRect(size_t index) const
{
    if (index >= rowCount()) return {};
    return RelatedFileRow(m_panel.app().relatedPaths[index], false).checkboxRect(rowRect(index));
}

// A row is drawn ticked when its path is in the shared selectedFiles set.
void RelatedFileList::paintRow(QPainter& p, size_t index, const QRectF& row) const
{
    const RelatedFile& file = m_panel.app().relatedPaths[index];
    RelatedFileRow(file, m_panel.state().selectedFiles.count(file.path) > 0).paint(p, row);
}

// Only a press on the checkbox is taken as a row click; elsewhere on the row it is not.
bool RelatedFileList::takesPress(size_t index, const QPointF& pos) const { return checkboxRect(index).contains(pos); }

void RelatedFileList::rowClicked(size_t index) { m_panel.toggleSelected(m_panel.app().relatedPaths[index].path); }

// Presses outside any row show no menu. The path is copied into the action so it does not refer
// into relatedPaths while the menu runs.
void RelatedFileList::contextMenuEvent(QContextMenuEvent* e)
{
    const auto row = rowAt(e->pos());
    if (!row) return;
    const std::string path = m_panel.app().relatedPaths[*row].path;
    QMenu menu(this);
    menu.addAction(RelatedFileRow::kRevealTitle, this, [path] { FileRevealer::shared().reveal(path); });
    menu.exec(e->globalPos());
}

// --- AppDetailPanel ------------------------------------------------------------------------------

AppDetailPanel::AppDetailPanel(UninstallerState& state, std::function<void()> changed, QWidget* parent)
    : QWidget(parent), m_state(state), m_changed(std::move(changed)), m_list(new RelatedFileList(*this, this))
{
    // Lays out the list once at construction; refresh returns early while no app is selected.
    refresh();
}

QColor AppDetailPanel::background() { return QColor::fromRgbF(0.06f, 0.06f, 0.10f); }

// Compares counts only: every related path is taken as selected when the set holds as many entries
// as the app has related paths.
bool AppDetailPanel::allSelected() const { return m_state.selectedFiles.size() == app().relatedPaths.size(); }

// True when neither the bundle is counted (the preference is on and the app can go to the Trash)
// nor any file is selected; then the uninstall button is dimmed and ignored.
bool AppDetailPanel::nothingToDo() const
{
    return !(m_state.includeAppBundle && app().canTrashBundle()) && m_state.selectedFiles.empty();
}

// The tick shows only when the preference is on and this app allows it, so an app that cannot be
// trashed shows unticked without changing the stored preference.
bool AppDetailPanel::includeShownTicked() const { return m_state.includeAppBundle && app().canTrashBundle(); }

QString AppDetailPanel::selectAllLabel() const { return allSelected() ? kDeselectAll : kSelectAll; }

QString AppDetailPanel::amountText() const
{
    return kFreeFormat.arg(ByteFormatter::format(app().amountToFree(m_state.includeAppBundle, m_state.selectedFiles)));
}

double AppDetailPanel::headerHeight() const
{
    return kHeaderPad + identityHeight(!app().icon.isNull()) + kHeaderSpacing + cardHeight() + kHeaderPad;
}

// The section head is as tall as the taller of the title line and the capsule (line plus 4 pixels
// above and below), with 10 pixels of padding on each side.
double AppDetailPanel::sectionHeadHeight() const
{
    return kSectionPadV + std::max(D::lineHeight(sectionFont()), kCapsulePadV + D::lineHeight(capsuleFont()) + kCapsulePadV) +
           kSectionPadV;
}

double AppDetailPanel::barHeight() const
{
    const double content = std::max({Symbols::size(14).height(), D::lineHeight(includeFont()), D::lineHeight(amountFont()),
                                     uninstallButtonSize().height()});
    return kBarPadV + content + kBarPadV;
}

// The list fills what lies between the header, the 1-pixel hairline, the section head and the
// bottom bar; the height is clamped to zero when the panel is too short.
QRectF AppDetailPanel::listArea() const
{
    const double top = headerHeight() + 1 + sectionHeadHeight();
    return {0, top, static_cast<double>(width()), std::max(0.0, height() - barHeight() - top)};
}

// The capsule is right-aligned 16 pixels in and centred vertically in the section head; its width
// follows the current label, so it changes between select and deselect.
QRectF AppDetailPanel::selectAllRect() const
{
    const QString label = selectAllLabel();
    const double w = kCapsulePadH + D::textWidth(capsuleFont(), label) + kCapsulePadH;
    const double h = kCapsulePadV + D::lineHeight(capsuleFont()) + kCapsulePadV;
    const double top = headerHeight() + 1;
    return {width() - kSectionPadH - w, top + (sectionHeadHeight() - h) / 2, w, h};
}

// Left-aligned 16 pixels in and centred vertically in the bar; the rect covers both the symbol and
// the label so either can be clicked.
QRectF AppDetailPanel::includeRect() const
{
    const double w = Symbols::size(14).width() + kCheckSpacing + D::textWidth(includeFont(), kIncludeApp);
    const double h = std::max(Symbols::size(14).height(), D::lineHeight(includeFont()));
    const double barTop = height() - barHeight();
    return {kBarPadH, barTop + (barHeight() - h) / 2, w, h};
}

// Right-aligned 16 pixels in and centred vertically in the bar, sized by uninstallButtonSize.
QRectF AppDetailPanel::uninstallRect() const
{
    const QSizeF size = uninstallButtonSize();
    const double barTop = height() - barHeight();
    return {width() - kBarPadH - size.width(), barTop + (barHeight() - size.height()) / 2, size.width(), size.height()};
}

void AppDetailPanel::refresh()
{
    // Hidden while nothing is selected; it may still be resized then.
    if (!m_state.selectedApp) return;
    // With no leftovers the list is hidden so the "no leftovers" message painted underneath shows
    // instead.
    const bool hasLeftovers = !app().relatedPaths.empty();
    m_list->setVisible(hasLeftovers);
    // Geometry is recomputed on every refresh because listArea depends on the panel size and on
    // whether the app has an icon.
    m_list->setGeometry(listArea().toAlignedRect());
    m_list->refresh();
    update();
}

void AppDetailPanel::resizeEvent(QResizeEvent*) { refresh(); }

void AppDetailPanel::toggleSelected(const std::string& path)
{
    // erase returns how many entries it removed; zero means the path was not selected, so it is
    // inserted instead, giving a toggle.
    if (!m_state.selectedFiles.erase(path)) m_state.selectedFiles.insert(path);
    m_changed();
}

// Checked in order select-all, include, uninstall. The select-all capsule only counts when there
// are related files, matching the only case in which it is painted.
AppDetailPanel::Control AppDetailPanel::controlAt(const QPointF& pos) const
{
    if (!app().relatedPaths.empty() && selectAllRect().contains(pos)) return Control::selectAll;
    if (includeRect().contains(pos)) return Control::include;
    if (uninstallRect().contains(pos)) return Control::uninstall;
    return Control::none;
}

void AppDetailPanel::mousePressEvent(QMouseEvent* e)
{
    // Any non-left press clears the pressed control, so a right click cannot trigger or highlight
    // a control.
    m_pressed = e->button() == Qt::LeftButton ? controlAt(e->position()) : Control::none;
    update();
}

void AppDetailPanel::mouseReleaseEvent(QMouseEvent* e)
{
    // The pressed state is reset before acting, and the action runs only if the release lands on
    // the same control, so dragging off a control cancels it.
    const Control pressed = std::exchange(m_pressed, Control::none);
    update();
    if (e->button() == Qt::LeftButton && pressed != Control::none && controlAt(e->position()) == pressed) press(pressed);
}

void AppDetailPanel::press(Control control)
{
    switch (control) {
    // Selecting all clears first so that the set ends up holding exactly the app's related paths,
    // with nothing left from before.
    case Control::selectAll:
        if (allSelected()) {
            m_state.selectedFiles.clear();
        } else {
            m_state.selectedFiles.clear();
            for (const RelatedFile& file : app().relatedPaths) m_state.selectedFiles.insert(file.path);
        }
        break;
    // Returning early skips the changed callback, since nothing changed.
    case Control::include:
        // An app that cannot go to the Trash keeps the choice for the next one.
        if (!app().canTrashBundle()) return;
        m_state.includeAppBundle = !m_state.includeAppBundle;
        break;
    case Control::uninstall:
        // Only raises the confirmation flag; nothing is removed here.
        if (nothingToDo()) return;
        m_state.showUninstallConfirm = true;
        break;
    case Control::none: return;
    }
    // Reached only after a state change; control none and the early returns above skip it.
    m_changed();
}

void AppDetailPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), background());
    const double w = width();
    const double headerH = headerHeight();
    paintHeader(p, QRectF(0, 0, w, headerH));

    // A 1-pixel line under the header fades from purple through pink to transparent across the
    // full width.
    QLinearGradient hairline(0, 0, w, 0);
    hairline.setColorAt(0, SystemColors::opacity(SystemColors::purple(), 0.4));
    hairline.setColorAt(0.5, SystemColors::opacity(SystemColors::pink(), 0.2));
    hairline.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(0, headerH, w, 1), hairline);

    const QRectF bar(0, height() - barHeight(), w, barHeight());
    // The section head with its capsule is painted only when there are related files; otherwise
    // the space between header and bar holds the "no leftovers" message.
    if (app().relatedPaths.empty()) {
        paintNoLeftovers(p, QRectF(0, headerH + 1, w, bar.top() - headerH - 1));
    } else {
        const QRectF head(0, headerH + 1, w, sectionHeadHeight());
        D::text(p, head.adjusted(kSectionPadH, 0, -kSectionPadH, 0), kRelatedFilesTitle, sectionFont(),
                ColorPalette::secondaryText());
        const QRectF capsule = selectAllRect();
        p.save();
        // The pressed opacity dims the capsule only while the left button is held on it.
        if (m_pressed == Control::selectAll) p.setOpacity(D::kPressedOpacity);
        p.setPen(QPen(SystemColors::opacity(SystemColors::purple(), 0.3), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shapes::capsule(Shapes::strokeRect(capsule, 1)));
        D::text(p, capsule, selectAllLabel(), capsuleFont(), SystemColors::purple(), Qt::AlignCenter);
        p.restore();
    }
    paintBar(p, bar);
}

void AppDetailPanel::paintHeader(QPainter& p, const QRectF& rect) const
{
    const InstalledApp& a = app();
    p.fillRect(rect, ColorPalette::surface());
    const double identityH = identityHeight(!a.icon.isNull());
    double x = rect.left() + kHeaderPad;
    const double top = rect.top() + kHeaderPad;
    if (!a.icon.isNull()) {
        const QRectF iconRect(x, top + (identityH - kIcon) / 2, kIcon, kIcon);
        const QPainterPath clip = Shapes::continuousRoundedRect(iconRect, kIconRadius);
        // The shadow follows the rounded clip path, and the icon is then clipped to the same
        // shape.
        ShadowPainter::drawShadow(p, clip, SystemColors::opacity(Qt::black, 0.3), 8);
        p.save();
        p.setClipPath(clip);
        a.icon.paint(&p, iconRect.toAlignedRect());
        p.restore();
        x += kIcon + kHeaderSpacing;
    }
    const double columnH = D::lineHeight(nameFont()) + kIdentitySpacing + D::lineHeight(idFont());
    const double columnTop = top + (identityH - columnH) / 2;
    // The text column runs from after the icon (or the left padding) to 16 pixels from the right
    // edge.
    const double columnW = rect.right() - kHeaderPad - x;
    D::text(p, QRectF(x, columnTop, columnW, D::lineHeight(nameFont())), a.name, nameFont(), ColorPalette::primaryText());
    D::text(p, QRectF(x, columnTop + D::lineHeight(nameFont()) + kIdentitySpacing, columnW, D::lineHeight(idFont())),
            a.bundleId, idFont(), ColorPalette::subtleText());

    // The related-files card shows the sum of every related file's size, whether or not it is
    // selected.
    uint64_t leftovers = 0;
    for (const RelatedFile& file : a.relatedPaths) leftovers += file.size;
    const struct {
        const QString& label;
        uint64_t size;
        const char* symbol;
        QColor color;
    } cards[] = {{kAppCardLabel, a.appSize, "app.fill", SystemColors::purple()},
                 {kRelatedCardLabel, leftovers, "doc.on.doc.fill", SystemColors::orange()},
                 {kTotalCardLabel, a.totalSize(), "sum", SystemColors::pink()}};
    const double cardsTop = top + identityH + kHeaderSpacing;
    // Three cards share the width after padding and two gaps; for a 500-pixel panel each is (500 −
    // 32 − 32) / 3 ≈ 145.3 pixels.
    const double cardW = (rect.width() - 2 * kHeaderPad - 2 * kCardSpacing) / 3;
    for (size_t i = 0; i < 3; ++i) {
        const auto& c = cards[i];
        const QRectF card(rect.left() + kHeaderPad + i * (cardW + kCardSpacing), cardsTop, cardW, cardHeight());
        p.fillPath(Shapes::continuousRoundedRect(card, kCardRadius), SystemColors::opacity(c.color, 0.06));
        p.setPen(QPen(SystemColors::opacity(c.color, 0.1), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(card, 1), kCardRadius - 0.5));
        double y = card.top() + kCardPadV;
        const double symbolH = Symbols::size(14).height();
        Symbols::paint(p, QPointF(card.center().x(), y + symbolH / 2), QString::fromLatin1(c.symbol), 14,
                       SystemColors::opacity(c.color, 0.7));
        y += symbolH + kCardInner;
        D::text(p, QRectF(card.left(), y, card.width(), D::lineHeight(cardValueFont())), ByteFormatter::format(c.size),
                cardValueFont(), ColorPalette::primaryText(), Qt::AlignCenter);
        y += D::lineHeight(cardValueFont()) + kCardInner;
        D::text(p, QRectF(card.left(), y, card.width(), D::lineHeight(cardLabelFont())), c.label, cardLabelFont(),
                ColorPalette::subtleText(), Qt::AlignCenter);
    }
}

void AppDetailPanel::paintNoLeftovers(QPainter& p, const QRectF& rect) const
{
    constexpr double kSpacing = 12;
    const double symbolH = Symbols::size(28).height();
    const double h = symbolH + kSpacing + D::lineHeight(noLeftoversFont()) + kSpacing + D::lineHeight(onlyBundleFont());
    // The symbol, message and hint are stacked as one block centred vertically in the given rect.
    double y = rect.top() + (rect.height() - h) / 2;
    Symbols::paint(p, QPointF(rect.center().x(), y + symbolH / 2), QStringLiteral("checkmark.circle"), 28,
                   SystemColors::opacity(ColorPalette::success(), 0.6));
    y += symbolH + kSpacing;
    D::text(p, QRectF(rect.left(), y, rect.width(), D::lineHeight(noLeftoversFont())), kNoLeftovers, noLeftoversFont(),
            ColorPalette::subtleText(), Qt::AlignCenter);
    y += D::lineHeight(noLeftoversFont()) + kSpacing;
    D::text(p, QRectF(rect.left(), y, rect.width(), D::lineHeight(onlyBundleFont())), kOnlyBundle, onlyBundleFont(),
            SystemColors::opacity(ColorPalette::subtleText(), 0.7), Qt::AlignCenter);
}

void AppDetailPanel::paintBar(QPainter& p, const QRectF& bar) const
{
    p.fillRect(bar, ColorPalette::surface());
    p.fillRect(QRectF(bar.left(), bar.top(), bar.width(), 1), SystemColors::opacity(Qt::white, 0.04));

    // Include app: for an app that cannot go to the Trash it shows unticked and dimmed.
    const QRectF include = includeRect();
    p.save();
    // Disabled opacity takes precedence over pressed opacity, so a non-trashable app's tick never
    // looks pressed.
    if (!app().canTrashBundle()) p.setOpacity(kDisabledOpacity);
    else if (m_pressed == Control::include) p.setOpacity(D::kPressedOpacity);
    const bool ticked = includeShownTicked();
    const double symbolW = Symbols::size(14).width();
    Symbols::paint(p, QPointF(include.left() + symbolW / 2, include.center().y()),
                   ticked ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"), 14,
                   ticked ? SystemColors::purple() : ColorPalette::subtleText());
    D::text(p, QRectF(include.left() + symbolW + kCheckSpacing, include.top(), include.width() - symbolW - kCheckSpacing,
                      include.height()),
            kIncludeApp, includeFont(), ColorPalette::secondaryText());
    p.restore();

    const QRectF button = uninstallRect();
    const QString amount = amountText();
    const double amountW = D::textWidth(amountFont(), amount);
    // The amount text sits directly left of the button with a 12-pixel gap, its rect as wide as
    // the measured text.
    D::text(p, QRectF(button.left() - kBarSpacing - amountW, bar.top(), amountW, bar.height()), amount, amountFont(),
            ColorPalette::primaryText());

    p.save();
    // A dimmed button still gets presses, but press ignores them through nothingToDo.
    if (nothingToDo()) p.setOpacity(kDisabledOpacity);
    else if (m_pressed == Control::uninstall) p.setOpacity(D::kPressedOpacity);
    QLinearGradient fill(button.topLeft(), button.topRight());
    fill.setColorAt(0, ColorPalette::danger());
    fill.setColorAt(1, SystemColors::opacity(ColorPalette::danger(), 0.8));
    p.fillPath(Shapes::continuousRoundedRect(button, kButtonRadius), fill);
    const double symbol = Symbols::size(11).width();
    const double labelW = D::textWidth(buttonFont(), kUninstall);
    // Symbol, gap and label are measured together and centred as one group on the button's centre.
    const double contentX = button.center().x() - (symbol + kButtonSpacing + labelW) / 2;
    Symbols::paint(p, QPointF(contentX + symbol / 2, button.center().y()), QStringLiteral("trash.fill"), 11, Qt::white);
    D::text(p, QRectF(contentX + symbol + kButtonSpacing, button.top(), labelW + 1, button.height()), kUninstall,
            buttonFont(), Qt::white);
    p.restore();
}
