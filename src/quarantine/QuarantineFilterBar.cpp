/*
 * Lays out a frameless line edit and the sort selector by hand and paints the field's rounded box
 * and magnifier behind the line edit. fieldBox() serves both layOut() and paintEvent(), so the
 * drawn box and the edit inside it always agree. A resize or a layout request from a child, such
 * as the selector changing width, lays everything out again.
 */
#include "quarantine/QuarantineFilterBar.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "quarantine/QuarantineSortSelector.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kPadH = 16, kPadV = 8, kSpacing = 10;
constexpr double kFieldPadH = 8, kFieldPadV = 5, kFieldSpacing = 6, kFieldRadius = 6, kSymbolSize = 11;
constexpr double kMinFieldWidth = 120;
QFont fieldFont() { return AppFonts::font(12); }
// The field's height is its vertical padding on both sides around one line of the 12-point font.
double fieldHeight() { return kFieldPadV + QFontMetricsF(fieldFont()).height() + kFieldPadV; }
}  // namespace

QuarantineFilterBar::QuarantineFilterBar(QuarantineView::SortOrder order, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)), sort_(new QuarantineSortSelector(order, this))
{
    // Fixed vertically, so the bar keeps its sizeHint() height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    field_->setFrame(false);
    field_->setFont(fieldFont());
    field_->setPlaceholderText(kPlaceholder);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Transparent and borderless, so only the box painted by paintEvent shows behind the text.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: %1; }")
                              .arg(ColorPalette::primaryText().name()));
    connect(field_, &QLineEdit::textChanged, this, &QuarantineFilterBar::filterChanged);
}

QSize QuarantineFilterBar::sizeHint() const
{
    // The taller of the field and the selector, plus the bar's padding above and below.
    const double h = kPadV + std::max(fieldHeight(), static_cast<double>(sort_->sizeHint().height())) + kPadV;
    // With minimumSizeHint() the same, the bar never gets narrower than the smallest field plus
    // the selector.
    return {static_cast<int>(2 * kPadH + kMinFieldWidth + kSpacing + sort_->sizeHint().width()), static_cast<int>(std::ceil(h))};
}

QSize QuarantineFilterBar::minimumSizeHint() const { return sizeHint(); }

QRectF QuarantineFilterBar::fieldBox() const
{
    // The field and the flexible space share what the sort selector leaves.
    const double inner = width() - 2 * kPadH;
    // Example: a width of 600 and a selector 100 wide give inner 568 and free 448, so the field is
    // 224 wide; below a free width of 240 the field stays at 120.
    const double free = inner - sort_->sizeHint().width() - 2 * kSpacing;
    const double w = std::max(kMinFieldWidth, free / 2);
    return {kPadH, (height() - fieldHeight()) / 2, w, fieldHeight()};
}

void QuarantineFilterBar::resizeEvent(QResizeEvent*) { layOut(); }

bool QuarantineFilterBar::event(QEvent* e)
{
    // The selector's width follows the weight of its highlighted option.
    if (e->type() == QEvent::LayoutRequest) layOut();
    // Passed on to QWidget, so the event is still handled as usual.
    return QWidget::event(e);
}

void QuarantineFilterBar::layOut()
{
    const QRectF box = fieldBox();
    // The text starts after the left padding, the magnifier's width and the gap, leaving room for
    // the magnifier paintEvent draws.
    const double textX = box.left() + kFieldPadH + Symbols::size(kSymbolSize).width() + kFieldSpacing;
    field_->setGeometry(QRectF(textX, box.top() + kFieldPadV, box.right() - kFieldPadH - textX, box.height() - 2 * kFieldPadV)
                            .toAlignedRect());
    const QSize s = sort_->sizeHint();
    // Right-aligned inside the padding, vertically centred, at the selector's own hint.
    sort_->setGeometry(static_cast<int>(width() - kPadH - s.width()), (height() - s.height()) / 2, s.width(), s.height());
    // The box may have moved, so it is painted again.
    update();
}

void QuarantineFilterBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = fieldBox();
    p.fillPath(Shapes::continuousRoundedRect(box, kFieldRadius), SystemColors::opacity(Qt::white, 0.04));
    p.setPen(QPen(SystemColors::opacity(Qt::white, 0.06), 1));
    p.setBrush(Qt::NoBrush);
    // The 1-pixel outline is drawn on Shapes::strokeRect of the box with the radius half a pixel
    // smaller, over the faint fill.
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(box, 1), kFieldRadius - 0.5));
    const double symbol = Symbols::size(kSymbolSize).width();
    // Centred half a symbol width past the left padding, the same slot layOut() leaves before the
    // text.
    Symbols::paint(p, {box.left() + kFieldPadH + symbol / 2, box.center().y()}, QStringLiteral("magnifyingglass"), kSymbolSize,
                   SystemColors::opacity(ColorPalette::subtleText(), 0.5));
}
