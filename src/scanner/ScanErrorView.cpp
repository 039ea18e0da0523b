/*
 * Builds the failure screen as one column centred between two equal stretches: the warning symbol,
 * the title, the wrapped message and the retry button. The message label's width is fixed once, in
 * the constructor, from the width of the sentence it was given. message() reads the label's text
 * back, so it returns the sentence passed in.
 */
#include "scanner/ScanErrorView.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "scanner/PlainSymbolButton.h"
#include "kit/SymbolView.h"
#include "scanner/TextLabel.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

ScanErrorView::ScanErrorView(const QString& message, std::function<void()> onRetry, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 36, ColorPalette::warning(), this), 0,
                      Qt::AlignHCenter);
    column->addWidget(textLabel(QString::fromLatin1(kTitle), AppFonts::font(18, QFont::DemiBold), ColorPalette::primaryText(), this),
                      0, Qt::AlignHCenter);
    message_ = textLabel(message, AppFonts::font(12), ColorPalette::subtleText(), this);
    message_->setWordWrap(true);
    // As wide as the sentence, at most 360; longer sentences wrap onto centred lines.
    const double natural = QFontMetricsF(message_->font()).horizontalAdvance(message);
    // The +1 keeps a sentence that just fits from wrapping on a fractional advance: an advance of
    // 210.4 gives ceil(211.4) = 212, while an advance of 500 is capped to 360 and the label wraps.
    message_->setFixedWidth(int(std::ceil(std::min<double>(kMessageWidth, natural + 1))));
    column->addWidget(message_, 0, Qt::AlignHCenter);

    PlainSymbolButton::Look look;
    look.symbolPointSize = 12;
    look.font = AppFonts::font(12, QFont::Medium);
    look.spacing = 6;
    look.padH = 18;
    look.padV = 7;
    look.content = Qt::white;
    look.fill = ColorPalette::accent();
    // Stroke and corner radius keep Look's defaults, so the button is a plain filled capsule. The
    // retry callable is moved in, and the button holds it from here on.
    retry_ = new PlainSymbolButton(QStringLiteral("arrow.clockwise"), QString::fromLatin1(kRetry), look, std::move(onRetry), this);
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString ScanErrorView::message() const { return message_->text(); }
