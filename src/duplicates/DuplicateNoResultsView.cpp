/*
 * Lays out and paints the no-results screen as one vertically centred stack of symbol, title,
 * wrapped message and the Scan Again button. contentHeight adds up the same pieces in the same
 * order that paintEvent draws, so the painted part and the button's geometry both come from one
 * total. setScanTime only stores and repaints; the message text is rebuilt from the stored seconds
 * on each call.
 */
#include "duplicates/DuplicateNoResultsView.h"

#include "duplicates/DuplicateLooks.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/WrappedText.h"

#include <QPainter>

namespace D = Painting;

namespace {
QFont titleFont() { return AppFonts::font(20, QFont::DemiBold); }
QFont messageFont() { return AppFonts::font(13); }
}  // namespace

DuplicateNoResultsView::DuplicateNoResultsView(std::function<void()> onScanAgain, QWidget* parent)
    : QWidget(parent), scanAgain_(new TintedButton(kScanAgainLabel, DuplicateLooks::surfaceButton(16), this))
{
    // The callback is moved into the lambda and tested on each click, so an empty std::function
    // leaves the button doing nothing.
    connect(scanAgain_, &QAbstractButton::clicked, this, [action = std::move(onScanAgain)] {
        if (action) action();
    });
}

void DuplicateNoResultsView::setScanTime(double seconds)
{
    scanTime_ = seconds;
    update();
}

QString DuplicateNoResultsView::message() const
{
    // One decimal place: 2.345 seconds gives "Scanned in 2.3s" on the second line.
    return kFirstLine + QLatin1Char('\n') + kScannedInFormat.arg(scanTime_, 0, 'f', 1);
}

double DuplicateNoResultsView::messageHeight() const { return WrappedText::size(message(), messageFont(), width(), 0).height(); }

double DuplicateNoResultsView::contentHeight() const
{
    return Symbols::size(kSymbolSize).height() + kSpacing + D::lineHeight(titleFont()) + kSpacing + messageHeight() + kSpacing +
           scanAgain_->sizeHint().height();
}

void DuplicateNoResultsView::resizeEvent(QResizeEvent*)
{
    const QSize s = scanAgain_->sizeHint();
    // The button's bottom sits on the stack's bottom: with a height of 400 and content of 200 the
    // stack spans 100 to 300, so the button's top is 300 minus its own height.
    const double top = (height() + contentHeight()) / 2 - s.height();
    scanAgain_->setGeometry(QRectF((width() - s.width()) / 2.0, top, s.width(), s.height()).toRect());
}

void DuplicateNoResultsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double y = (height() - contentHeight()) / 2;
    const double symbolH = Symbols::size(kSymbolSize).height();
    Symbols::paint(p, {width() / 2.0, y + symbolH / 2}, kSymbol, kSymbolSize, SystemColors::green());
    y += symbolH + kSpacing;
    D::text(p, QRectF(0, y, width(), D::lineHeight(titleFont())), kTitle, titleFont(), ColorPalette::primaryText(),
            Qt::AlignCenter);
    y += D::lineHeight(titleFont()) + kSpacing;
    WrappedText::paint(p, QRectF(0, y, width(), messageHeight()), message(), messageFont(), ColorPalette::subtleText(), 0);
}
