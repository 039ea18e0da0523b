#include "snapshots/SnapshotStatusLine.h"

#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace {
constexpr double kPadH = 16, kPadV = 10, kGap = 8, kSymbolSize = 12;
QFont font() { return AppFonts::font(12, QFont::Medium); }
// The platform's default animation.
const Motion kMotion = Motion::easeInOut(0.35);
}  // namespace

SnapshotStatusLine::SnapshotStatusLine(QWidget* parent) : QWidget(parent), presence_(new AnimatedValue(0, this))
{
    hide();
    connect(presence_, &AnimatedValue::changed, this, [this] {
        if (presence_->value() <= 0 && !presence_->isAnimating() && message_.isEmpty()) hide();
        update();
    });
}

bool SnapshotStatusLine::isPresent() const { return presence_->target() > 0; }

void SnapshotStatusLine::setMessage(const QString& message)
{
    if (!message.isEmpty()) {
        message_ = message;
        show();
        presence_->animateTo(1, kMotion);
    } else {
        // The text stays while the line leaves.
        presence_->animateTo(0, kMotion);
        if (!presence_->isAnimating()) hide();
    }
    update();
}

QSize SnapshotStatusLine::sizeHint() const
{
    const double h = std::max(Symbols::size(kSymbolSize).height(), QFontMetricsF(font()).height());
    return {400, static_cast<int>(std::ceil(2 * kPadV + h))};
}

void SnapshotStatusLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = presence_->value();
    p.setOpacity(std::clamp(t, 0.0, 1.0));
    p.translate(0, (1 - t) * height());
    QLinearGradient band(0, 0, width(), 0);
    band.setColorAt(0, SystemColors::opacity(ColorPalette::success(), 0.10));
    band.setColorAt(1, SystemColors::opacity(ColorPalette::success(), 0.04));
    p.fillRect(rect(), band);
    const double symbol = Symbols::size(kSymbolSize).width();
    Symbols::paint(p, QPointF(kPadH + symbol / 2, height() / 2.0), QStringLiteral("checkmark.circle.fill"), kSymbolSize,
                   ColorPalette::success());
    p.setFont(font());
    p.setPen(ColorPalette::success());
    const double left = kPadH + symbol + kGap;
    p.drawText(QRectF(left, 0, width() - left - kPadH, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font()).elidedText(message_, Qt::ElideRight, width() - left - kPadH));
}
