/*
 * Draws a button that shows the label of the stored entry and opens a QMenu of all the entries.
 * Each entry becomes a checkable action, added in the same order as entries_, so an action's index
 * equals its entry's index; both the click handler and refresh() rely on this. Choosing an action
 * writes its value through set_, then refresh() reads back through get_ and moves the check mark.
 * Painting draws a rounded bezel, an accent box with up and down chevrons on the right, and the
 * elided label to its left.
 */
#include "settings/PopUpPicker.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>

namespace {
constexpr int kHeight = 22;
constexpr double kArrowBox = 16;
}  // namespace

PopUpPicker::PopUpPicker(QList<Entry> entries, int width, std::function<int64_t()> get, std::function<void(int64_t)> set,
                         QWidget* parent)
    : QAbstractButton(parent), entries_(std::move(entries)), width_(width), get_(std::move(get)), set_(std::move(set)),
      menu_(new QMenu(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (const Entry& entry : entries_) {
        QAction* action = menu_->addAction(entry.label);
        action->setCheckable(true);
        const int64_t value = entry.value;
        // The value is copied into the lambda, so each action writes its own entry's value even
        // after the loop ends.
        connect(action, &QAction::triggered, this, [this, value] {
            set_(value);
            refresh();
        });
    }
    connect(this, &QAbstractButton::clicked, this, [this] {
        const int index = selectedIndex();
        // The marked entry opens over the button, as a pop-up menu does.
        QPoint at = mapToGlobal(QPoint(0, 0));
        // Moving up by the marked action's top offset lays that action over the button. For
        // example, if its top is 40 px into the menu, the menu opens 40 px above the button. With
        // nothing marked, the menu opens just below the button.
        if (index >= 0) at.ry() -= menu_->actionGeometry(menu_->actions().at(index)).top();
        else at.ry() += height();
        menu_->popup(at);
    });
    refresh();
}

int PopUpPicker::selectedIndex() const
{
    // Linear scan in entry order; if two entries share a value, the first one wins.
    const int64_t value = get_();
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].value == value) return i;
    return -1;
}

QString PopUpPicker::shownText() const
{
    const int index = selectedIndex();
    return index < 0 ? QString() : entries_[index].label;
}

void PopUpPicker::refresh()
{
    const int index = selectedIndex();
    const QList<QAction*> actions = menu_->actions();
    for (int i = 0; i < actions.size(); ++i) {
        // The blocker keeps the action's toggled signal quiet while the marks are reset.
        const QSignalBlocker block(actions[i]);
        actions[i]->setChecked(i == index);
    }
    update();
}

QSize PopUpPicker::sizeHint() const { return {width_, kHeight}; }

void PopUpPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pressed button is drawn at 80% opacity.
    if (isDown()) p.setOpacity(0.8);
    const QRectF r = Shapes::strokeRect(QRectF(rect()), 1);
    const QPainterPath bezel = Shapes::continuousRoundedRect(r, 5);
    p.fillPath(bezel, SystemColors::opacity(Qt::white, 0.1));
    p.setPen(QPen(SystemColors::opacity(Qt::white, 0.06), 1));
    p.drawPath(bezel);

    // The arrow box is a 16 px square, 3 px in from the right edge and centred vertically.
    const QRectF box(r.right() - 3 - kArrowBox, r.center().y() - kArrowBox / 2, kArrowBox, kArrowBox);
    p.fillPath(Shapes::continuousRoundedRect(box, 4), ColorPalette::accent());
    Symbols::paint(p, QPointF(box.center().x(), box.center().y() - 3), QStringLiteral("chevron.up"), 7, Qt::white);
    Symbols::paint(p, QPointF(box.center().x(), box.center().y() + 3), QStringLiteral("chevron.down"), 7, Qt::white);

    p.setFont(AppFonts::font(12));
    p.setPen(ColorPalette::primaryText());
    // The label runs from 8 px inside the left edge to 6 px before the arrow box. A longer label
    // is cut off on the right with an ellipsis.
    const QRectF text(r.left() + 8, r.top(), box.left() - 6 - (r.left() + 8), r.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(shownText(), Qt::ElideRight, int(text.width())));
}
