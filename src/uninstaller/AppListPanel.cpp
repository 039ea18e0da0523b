/*
 * Draws and drives the left column of the uninstaller screen. AppRowList paints one row per
 * application in the view's filtered list, turns a click into selectApp, and fades the highlight
 * from the old row to the new one. AppListPanel paints the header, the rescan circle, the search
 * box and a hairline around a frameless QLineEdit and the row list, and places both children in
 * layoutChildren. Neither class keeps application data: rows, search text and selection are read
 * from AppUninstallerView at each paint, and refresh pulls them in again. Rescan and clear act
 * only when the left button is released over the same control it was pressed on.
 */
#include "uninstaller/AppListPanel.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "uninstaller/AppUninstallerService.h"
#include "uninstaller/AppUninstallerView.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace D = Painting;

namespace {
// Header metrics. kRescan is the diameter of the rescan circle, and the header is as tall as the
// tallest of the tile, the text column and that circle, plus kHeaderPad above and below.
constexpr double kHeaderPad = 14, kHeaderSpacing = 10, kTile = 32, kTileRadius = 8, kTitleSpacing = 2, kRescan = 26;
// The search box is inset kFieldOuterH from each side of the panel and starts kFieldOuterV below
// the header. kFieldPad is the padding inside the box around the magnifier, the text and the clear
// symbol.
constexpr double kFieldOuterH = 10, kFieldOuterV = 6, kFieldPad = 8, kFieldSpacing = 8, kFieldRadius = 7;
// Length of the highlight fade that selectionMoved starts.
constexpr double kSelectionSeconds = 0.15;
// Row metrics. kDot is the diameter of the dot drawn at the right end of a row whose app has
// leftovers.
constexpr double kRowPadH = 12, kRowPadV = 9, kRowSpacing = 10, kIcon = 32, kIconRadius = 7, kDot = 6, kRowRadius = 8;

QFont titleFont() { return AppFonts::font(14, QFont::Bold); }
QFont summaryFont() { return AppFonts::font(10); }
QFont fieldFont() { return AppFonts::font(12); }
QFont nameFont() { return AppFonts::font(12, QFont::Medium); }
QFont sizeFont() { return AppFonts::font(10, QFont::DemiBold); }
QFont filesFont() { return AppFonts::font(9); }

// Height of the search box: the taller of a text line and an 11-point symbol, with kFieldPad above
// and below. searchBox, clearRect and layoutChildren all centre on this box.
double fieldHeight() { return kFieldPad + std::max(D::lineHeight(fieldFont()), Symbols::size(11).height()) + kFieldPad; }
}  // namespace

// --- AppRowList ----------------------------------------------------------------------------------

AppRowList::AppRowList(AppUninstallerView& view, QWidget* parent)
    : UninstallerRowList({8, 8, 8, 2}, parent), m_view(view), m_fade(new AnimatedValue(1, this))
{
    // Each step of the fade repaints the viewport, so paintRow reads the new value on every frame.
    connect(m_fade, &AnimatedValue::changed, viewport(), qOverload<>(&QWidget::update));
}

void AppRowList::selectionMoved(const QUuid& previous, const QUuid& current)
{
    // Selecting the row that is already selected would restart the fade at 0 and make its
    // highlight flash in again.
    if (previous == current) return;
    m_previous = previous;
    // The fade restarts at 0. The new row's highlight grows with the value while the previous
    // row's shrinks as 1 minus it; at 0.25 they draw at a quarter and three quarters.
    m_fade->jumpTo(0);
    m_fade->animateTo(1, Motion::easeOut(kSelectionSeconds));
}

// The count follows the view's search filter, so it changes with the search text without the list
// keeping a copy.
size_t AppRowList::rowCount() const { return m_view.filteredApps().size(); }

double AppRowList::rowHeight() const
{
    // Text block: the name line, a 2-pixel gap, then the taller of the size and file-count fonts.
    const double text = D::lineHeight(nameFont()) + 2 + std::max(D::lineHeight(sizeFont()), D::lineHeight(filesFont()));
    // A row is the taller of the icon and the text block between the vertical pads, rounded up to
    // a whole number.
    return std::ceil(kRowPadV + std::max(kIcon, text) + kRowPadV);
}

void AppRowList::rowClicked(size_t index)
{
    // A copy: selecting redraws the list the pointer came from.
    const InstalledApp app = *m_view.filteredApps()[index];
    m_view.selectApp(app);
}

void AppRowList::paintRow(QPainter& p, size_t index, const QRectF& row) const
{
    const InstalledApp& app = *m_view.filteredApps()[index];
    const bool selected = m_view.isSelected(app);
    const QColor purple = SystemColors::purple();
    // The highlight moves from the previous row to the new one as the selection changes.
    const double highlight = selected ? m_fade->value() : (app.id == m_previous ? 1 - m_fade->value() : 0);
    // A row that is neither selected nor fading out draws no highlight at all.
    if (highlight > 0) {
        p.fillPath(Shapes::continuousRoundedRect(row, kRowRadius), SystemColors::opacity(purple, 0.12 * highlight));
        p.setPen(QPen(SystemColors::opacity(purple, 0.25 * highlight), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(row, 1), kRowRadius - 0.5));
    }
    double x = row.left() + kRowPadH;
    const QRectF icon(x, row.center().y() - kIcon / 2, kIcon, kIcon);
    const QPainterPath iconShape = Shapes::continuousRoundedRect(icon, kIconRadius);
    // An app icon is clipped to the rounded square. An app without an icon gets a tinted square
    // with a generic symbol instead.
    if (!app.icon.isNull()) {
        p.save();
        p.setClipPath(iconShape);
        app.icon.paint(&p, icon.toAlignedRect());
        p.restore();
    } else {
        p.fillPath(iconShape, SystemColors::opacity(purple, 0.15));
        Symbols::paint(p, icon.center(), QStringLiteral("app.fill"), 14, SystemColors::opacity(purple, 0.5));
    }
    x = icon.right() + kRowSpacing;

    const bool hasLeftovers = !app.relatedPaths.empty();
    // The text stops short of the dot and its spacing only when the app has leftovers.
    const double right = row.right() - kRowPadH - (hasLeftovers ? kDot + kRowSpacing : 0);
    if (hasLeftovers) {
        p.setPen(Qt::NoPen);
        p.setBrush(SystemColors::opacity(purple, 0.3));
        p.drawEllipse(QRectF(row.right() - kRowPadH - kDot, row.center().y() - kDot / 2, kDot, kDot));
    }
    // Clamped at zero, so a very narrow row gives empty text rects rather than a negative width.
    const double textW = std::max(0.0, right - x);
    const double nameH = D::lineHeight(nameFont());
    const double lineH = std::max(D::lineHeight(sizeFont()), D::lineHeight(filesFont()));
    // Centres the two-line block in the row, using the same name + 2 + line height as rowHeight.
    const double top = row.center().y() - (nameH + 2 + lineH) / 2;
    D::text(p, QRectF(x, top, textW, nameH), app.name, nameFont(), ColorPalette::primaryText());
    const QString size = ByteFormatter::format(app.totalSize());
    const double sizeW = D::textWidth(sizeFont(), size);
    const QRectF line(x, top + nameH + 2, textW, lineH);
    // The size gets only its own width, capped at textW. The file count starts 4 pixels after the
    // size and takes what is left of the line.
    D::text(p, QRectF(line.left(), line.top(), std::min(sizeW, textW), lineH), size, sizeFont(),
            selected ? purple : ColorPalette::subtleText());
    if (hasLeftovers) {
        const double filesX = line.left() + sizeW + 4;
        D::text(p, QRectF(filesX, line.top(), std::max(0.0, line.right() - filesX), lineH),
                AppListPanel::kFilesFormat.arg(app.relatedPaths.size()), filesFont(),
                SystemColors::opacity(ColorPalette::subtleText(), 0.7));
    }
}

// --- AppListPanel --------------------------------------------------------------------------------

AppListPanel::AppListPanel(AppUninstallerView& view, QWidget* parent)
    : QWidget(parent), m_view(view), m_search(new QLineEdit(this)), m_list(new AppRowList(view, this))
{
    // The field draws no frame or background of its own: paintEvent draws the rounded box behind
    // it, and the style sheet sets its text colour.
    m_search->setFrame(false);
    m_search->setFont(fieldFont());
    m_search->setPlaceholderText(kSearchPlaceholder);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: %1; }")
                                .arg(ColorPalette::primaryText().name()));
    QPalette pal = m_search->palette();
    pal.setColor(QPalette::PlaceholderText, SystemColors::opacity(ColorPalette::subtleText(), 0.8));
    m_search->setPalette(pal);
    // Typing only tells the view. The field's text is written back from the view's state in
    // refresh.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_view.setSearchText(text); });
    // Places the field and the list now; resizeEvent does it again at each size change.
    layoutChildren();
}

QString AppListPanel::summaryText() const
{
    // The count is of the apps the search lets through, while the size is the view's
    // totalAppsSize. With 12 apps passing, the text is "12 apps • " followed by the formatted
    // size.
    return kSummaryFormat.arg(m_view.filteredApps().size()).arg(ByteFormatter::format(m_view.totalAppsSize()));
}

double AppListPanel::headerHeight() const
{
    const double column = D::lineHeight(titleFont()) + kTitleSpacing + D::lineHeight(summaryFont());
    // Example: with a 40-pixel text column, the column is the tallest of 32, 40 and 26, so the
    // header is 14 + 40 + 14 = 68.
    return kHeaderPad + std::max({kTile, column, kRescan}) + kHeaderPad;
}

QRectF AppListPanel::searchBox() const
{
    // Spans the panel width less 10 on each side and starts 6 below the header.
    return {kFieldOuterH, headerHeight() + kFieldOuterV, width() - 2 * kFieldOuterH, fieldHeight()};
}

QRectF AppListPanel::rescanRect() const
{
    // Right-aligned kHeaderPad from the edge and centred vertically in the header.
    return {width() - kHeaderPad - kRescan, (headerHeight() - kRescan) / 2, kRescan, kRescan};
}

QRectF AppListPanel::clearRect() const
{
    // An empty rect while there is no search text: contains() then fails, so controlAt never
    // reports clear and paintEvent skips the symbol.
    if (m_view.state().searchText.isEmpty()) return {};
    const QRectF box = searchBox();
    const QSizeF symbol = Symbols::size(11);
    // The clear symbol sits kFieldPad in from the box's right edge, centred vertically.
    return {box.right() - kFieldPad - symbol.width(), box.center().y() - symbol.height() / 2, symbol.width(), symbol.height()};
}

void AppListPanel::layoutChildren()
{
    const QRectF box = searchBox();
    // The text field starts after the left pad, the magnifier's width and the spacing.
    const double fieldLeft = box.left() + kFieldPad + Symbols::size(11).width() + kFieldSpacing;
    // Room for the clear symbol is kept only while there is search text, so refresh must lay out
    // again after the text changes.
    const double clearReserve = m_view.state().searchText.isEmpty() ? 0 : kFieldSpacing + Symbols::size(11).width();
    const double fieldRight = box.right() - kFieldPad - clearReserve;
    const double fieldH = D::lineHeight(fieldFont());
    m_search->setGeometry(QRectF(fieldLeft, box.center().y() - fieldH / 2, std::max(0.0, fieldRight - fieldLeft), fieldH)
                              .toAlignedRect());
    // The list starts under the hairline, which is drawn at box bottom + kFieldOuterV and is 1
    // pixel tall.
    const double listTop = box.bottom() + kFieldOuterV + 1;
    // The height is clamped at zero for a panel shorter than the header and the field.
    m_list->setGeometry(QRectF(0, listTop, width(), std::max(0.0, height() - listTop)).toAlignedRect());
}

void AppListPanel::refresh()
{
    // Text is written only when it differs, so the field's own edit coming back from the view does
    // not rewrite it and move the cursor.
    if (m_search->text() != m_view.state().searchText) m_search->setText(m_view.state().searchText);
    layoutChildren();
    m_list->refresh();
    update();
}

void AppListPanel::resizeEvent(QResizeEvent*) { layoutChildren(); }

bool AppListPanel::event(QEvent* e)
{
    // The tooltip appears only over the rescan circle, and any other position hides it. The event
    // is consumed in both cases.
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (rescanRect().contains(help->pos())) QToolTip::showText(help->globalPos(), kRescanToolTip, this);
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

AppListPanel::Control AppListPanel::controlAt(const QPointF& pos) const
{
    if (rescanRect().contains(pos)) return Control::rescan;
    if (clearRect().contains(pos)) return Control::clear;
    return Control::none;
}

void AppListPanel::mousePressEvent(QMouseEvent* e)
{
    // Only a left press arms a control. m_pressed makes paintEvent dim that control until release.
    m_pressed = e->button() == Qt::LeftButton ? controlAt(e->position()) : Control::none;
    update();
}

void AppListPanel::mouseReleaseEvent(QMouseEvent* e)
{
    // The press is cleared and repainted before any check, so the control stops looking pressed
    // even when the release does nothing.
    const Control pressed = std::exchange(m_pressed, Control::none);
    update();
    // Acts only on a left release over the control that was pressed, so dragging off a control
    // cancels the press.
    if (e->button() != Qt::LeftButton || pressed == Control::none || controlAt(e->position()) != pressed) return;
    // Rescan starts a new scan in the view. Clear sends empty search text, just as erasing it by
    // hand would.
    if (pressed == Control::rescan) m_view.startScan();
    else m_view.setSearchText(QString());
}

void AppListPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), AppUninstallerView::background());
    const QColor purple = SystemColors::purple(), pink = SystemColors::pink();

    // Header.
    const double headerH = headerHeight();
    // The header strip is filled over the panel background.
    p.fillRect(QRectF(0, 0, width(), headerH), ColorPalette::surface());
    const QRectF tile(kHeaderPad, (headerH - kTile) / 2, kTile, kTile);
    QLinearGradient tileFill(tile.topLeft(), tile.bottomRight());
    tileFill.setColorAt(0, SystemColors::opacity(purple, 0.2));
    tileFill.setColorAt(1, SystemColors::opacity(pink, 0.1));
    p.fillPath(Shapes::continuousRoundedRect(tile, kTileRadius), tileFill);
    Symbols::paint(p, tile.center(), QStringLiteral("app.gift.fill"), 14, purple);
    const double titleH = D::lineHeight(titleFont()), summaryH = D::lineHeight(summaryFont());
    const double textX = tile.right() + kHeaderSpacing;
    // The title and summary run up to the rescan circle less the spacing, clamped at zero width.
    const double textW = std::max(0.0, rescanRect().left() - kHeaderSpacing - textX);
    // Title and summary are centred together as one block in the header.
    const double textTop = (headerH - titleH - kTitleSpacing - summaryH) / 2;
    D::text(p, QRectF(textX, textTop, textW, titleH), kTitle, titleFont(), ColorPalette::primaryText());
    D::text(p, QRectF(textX, textTop + titleH + kTitleSpacing, textW, summaryH), summaryText(), summaryFont(),
            ColorPalette::subtleText());
    const QRectF rescan = rescanRect();
    p.save();
    // A pressed control is drawn at reduced opacity; save and restore keep that opacity off the
    // rest of the paint.
    if (m_pressed == Control::rescan) p.setOpacity(D::kPressedOpacity);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(purple, 0.1));
    p.drawEllipse(rescan);
    Symbols::paint(p, rescan.center(), QStringLiteral("arrow.clockwise"), 11, purple);
    p.restore();

    // Search field.
    const QRectF box = searchBox();
    const QPainterPath boxShape = Shapes::continuousRoundedRect(box, kFieldRadius);
    p.fillPath(boxShape, SystemColors::opacity(Qt::white, 0.04));
    p.setPen(QPen(SystemColors::opacity(Qt::white, 0.06), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(box, 1), kFieldRadius - 0.5));
    const QSizeF symbol = Symbols::size(11);
    Symbols::paint(p, QPointF(box.left() + kFieldPad + symbol.width() / 2, box.center().y()),
                   QStringLiteral("magnifyingglass"), 11, ColorPalette::subtleText());
    // Drawn only when clearRect is non-null, that is, while there is search text.
    if (const QRectF clear = clearRect(); !clear.isNull()) {
        p.save();
        if (m_pressed == Control::clear) p.setOpacity(D::kPressedOpacity);
        Symbols::paint(p, clear.center(), QStringLiteral("xmark.circle.fill"), 11, ColorPalette::subtleText());
        p.restore();
    }

    // Hairline under the field.
    const double lineY = box.bottom() + kFieldOuterV;
    // A 1-pixel line across the full width that runs from purple through pink and fades to
    // transparent at the right. The list is placed just below it.
    QLinearGradient hairline(0, lineY, width(), lineY);
    hairline.setColorAt(0, SystemColors::opacity(purple, 0.3));
    hairline.setColorAt(0.5, SystemColors::opacity(pink, 0.15));
    hairline.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(0, lineY, width(), 1), hairline);
}
