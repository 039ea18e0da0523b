/*
 * Draws one trace as a tinted card: an icon tile, the title with an optional running badge, the
 * subtitle, an optional warning, the size and an easing check box. The constructor builds the
 * widgets once and then calls setItem, which rewrites all of them from an item, so an existing row
 * can show an updated item. A left-button release inside the row emits toggleRequested with the
 * item's id; the row changes its own selection look only when setItem is called again.
 */
#include "privacy/PrivacyTraceRow.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/EasedFlag.h"
#include "kit/IconTile.h"
#include "kit/PlainLabel.h"
#include "kit/Shapes.h"
#include "kit/SymbolLine.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
using Color = PrivacyService::PrivacyItem::Color;
}  // namespace

// The orange capsule after the title of a trace whose application runs.
class PrivacyTraceRow::Badge : public QWidget {
public:
    void setApp(const QString& app)
    {
        // The tooltip goes through convertFromPlainText so the application name is shown as text
        // even if it contains markup.
        text_ = runningBadgeText(app);
        setToolTip(Qt::convertFromPlainText(runningTooltip(app)));
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        // The size is the text plus 5 points per side horizontally and 1.5 vertically, rounded up:
        // text 40.2 wide and 12 high gives 51 by 15.
        return {static_cast<int>(std::ceil(fm.horizontalAdvance(text_) + 2 * kPadH)),
                static_cast<int>(std::ceil(fm.height() + 2 * kPadV))};
    }
    Badge() { setFont(AppFonts::font(8, QFont::Bold)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Shapes::capsule(QRectF(rect())), SystemColors::opacity(SystemColors::orange(), 0.15));
        p.setPen(SystemColors::orange());
        // The fill uses the full rect as a capsule, so its ends are round for any text length.
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
    }

private:
    static constexpr double kPadH = 5, kPadV = 1.5;
    QString text_;
};

// The 18-point square that shows whether the trace is chosen. It eases with the card.
class PrivacyTraceRow::CheckBox : public QWidget {
public:
    CheckBox() { setFixedSize(18, 18); }
    void set(bool checked, const QColor& color)
    {
        color_ = color;
        // The change eases with the card's emphasis motion, so the box and the card's highlight
        // move together.
        checked_.set(checked, this, ModuleCard::emphasisMotion());
        update();
    }

    // Jumps the easing to a point in time; seekSelection calls it together with the card's own
    // seek.
    void seek(double seconds) { checked_.seek(seconds); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // `t` runs from 0 when unchecked to 1 when checked; fill and border colours are blended by
        // it.
        const double t = checked_.level();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.fillPath(Shapes::continuousRoundedRect(r, 5),
                   EasedFlag::between(SystemColors::opacity(Qt::white, 0.05), SystemColors::opacity(color_, 0.25), t));
        p.setPen(QPen(EasedFlag::between(SystemColors::opacity(Qt::white, 0.15), SystemColors::opacity(color_, 0.6), t), 1));
        p.setBrush(Qt::NoBrush);
        // The border rect is inset for a 1-point stroke, with a radius of 4.5 against the fill's
        // 5, so the stroke lies inside the fill.
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), 4.5));
        if (t <= 0) return;
        // The checkmark fades in with `t`, with the opacity capped at 1; at 0 nothing is drawn.
        p.setOpacity(std::min(t, 1.0));
        Symbols::paint(p, r.center(), QStringLiteral("checkmark"), 10, color_);
    }

private:
    EasedFlag checked_{false};
    QColor color_;
};

// For example "Safari" gives its uppercase form followed by kRunningSuffix.
QString PrivacyTraceRow::runningBadgeText(const QString& app) { return app.toUpper() + kRunningSuffix; }

QString PrivacyTraceRow::runningTooltip(const QString& app)
{
    return QStringLiteral("Quit ") + app + QStringLiteral(" first — its files are locked while it runs");
}

QColor PrivacyTraceRow::color(Color color)
{
    switch (color) {
    case Color::blue: return SystemColors::blue();
    case Color::cyan: return SystemColors::cyan();
    case Color::orange: return SystemColors::orange();
    case Color::purple: return SystemColors::purple();
    case Color::green: return SystemColors::green();
    case Color::pink: return SystemColors::pink();
    case Color::yellow: return SystemColors::yellow();
    }
    // Reached only for a value outside the enumeration; every listed colour returns above.
    return SystemColors::gray();
}

PrivacyTraceRow::PrivacyTraceRow(const PrivacyService::PrivacyItem& item, QWidget* parent)
    : ModuleCard(color(item.color), item.isSelected, parent)
{
    row_ = new QWidget;
    // The row, not the card, is watched, so a click anywhere on the row's content can toggle the
    // trace.
    row_->installEventFilter(this);
    auto* row = new QHBoxLayout(row_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    tile_ = new IconTile(item.icon, color(item.color), 38, false);
    row->addWidget(tile_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    titleLine->setContentsMargins(0, 0, 0, 0);
    title_ = plainLabel(QString(), AppFonts::font(13, QFont::DemiBold), ColorPalette::primaryText());
    badge_ = new Badge;
    titleLine->addWidget(title_);
    titleLine->addWidget(badge_, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    subtitle_ = new TextBlock(QString(), AppFonts::font(10.5), SystemColors::opacity(ColorPalette::subtleText(), 0.7));
    texts->addWidget(subtitle_);
    const QColor warningColor = SystemColors::opacity(SystemColors::orange(), 0.9);
    warning_ = new SymbolLine(QStringLiteral("exclamationmark.triangle.fill"), 8, QString(), AppFonts::font(9, QFont::Medium),
                              warningColor, 3);
    texts->addWidget(warning_);
    // The text column takes the row's spare width, keeping size and check box at the trailing
    // edge.
    row->addLayout(texts, 1);

    size_ = plainLabel(QString(), AppFonts::font(11, QFont::Medium), SystemColors::opacity(ColorPalette::subtleText(), 0.7));
    row->addWidget(size_, 0, Qt::AlignVCenter);
    check_ = new CheckBox;
    row->addWidget(check_, 0, Qt::AlignVCenter);
    // setItem fills every text, so the widgets above are created empty.
    contentLayout()->addWidget(row_);
    setItem(item);
}

void PrivacyTraceRow::setItem(const PrivacyService::PrivacyItem& item)
{
    id_ = item.id;
    // The id and selection are kept so the event filter can name the trace without the service.
    checked_ = item.isSelected;
    const QColor tint = color(item.color);
    setTint(tint);
    setEmphasized(item.isSelected);
    tile_->setIcon(item.icon);
    tile_->setColor(tint);
    title_->setText(item.title);
    badge_->setVisible(item.runningApp.has_value());
    if (item.runningApp) badge_->setApp(*item.runningApp);
    subtitle_->setText(item.subtitle);
    warning_->setVisible(item.warning.has_value());
    // Only the text changes; the warning keeps the symbol and colour given at construction.
    if (item.warning) warning_->set(warning_->symbol(), *item.warning, warning_->color(), 0);
    // A zero size hides the label, which is how traces without files show no size.
    size_->setVisible(item.size > 0);
    size_->setText(item.size > 0 ? ByteFormatter::format(item.size) : QString());
    check_->set(item.isSelected, tint);
}

void PrivacyTraceRow::seekSelection(double seconds)
{
    seekEmphasis(seconds);
    check_->seek(seconds);
}

// nullptr means no badge is shown, so a caller cannot read a hidden badge's text.
QWidget* PrivacyTraceRow::runningBadge() const { return badge_->isHidden() ? nullptr : badge_; }
SymbolLine* PrivacyTraceRow::warningLine() const { return warning_->isHidden() ? nullptr : warning_; }

bool PrivacyTraceRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == row_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The release must fall inside the row, so pressing and dragging off the card does not
        // toggle it.
        if (mouse->button() == Qt::LeftButton && row_->rect().contains(mouse->position().toPoint())) {
            emit toggleRequested(id_);
            // The release is consumed so the card does not handle it a second time.
            return true;
        }
    }
    return ModuleCard::eventFilter(watched, event);
}
