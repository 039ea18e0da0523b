/*
 * Draws the folder-size card from the DiskHealthService it watches; each change updates the
 * spinner, resizes the card when the row count moves, and repaints. Layout is recomputed on demand
 * from the width and the service's folders, and painting, hit testing, tooltips and button rects
 * all read from it. A press records the button it landed on, and the release acts only on that
 * same button: refresh starts a scan, a reveal button shows its row's folder.
 */
#include "dashboard/DashboardFolderSection.h"

#include "dashboard/DashboardStyle.h"
#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "foundation/DiskHealthService.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/SpinnerView.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "platform/FileRevealer.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

using namespace DashboardStyle;

namespace {
constexpr double kStackSpacing = 12, kRowPadV = 4, kRowSpacing = 10, kIconFrame = 20, kCaptionSpacing = 4;
constexpr double kBarHeight = 4, kBarMinimum = 4, kButtonSlop = 4;
// Button ids are a row's index for its reveal button, or one of these two negatives for no button
// and for the refresh button.
constexpr int kNone = -1, kRefresh = -2;

QFont titleFont() { return AppFonts::font(14, QFont::DemiBold); }
QFont nameFont() { return AppFonts::font(12, QFont::Medium); }
QFont sizeFont() { return AppFonts::font(11, QFont::DemiBold); }
double captionHeight() { return std::max(lineHeight(nameFont()), lineHeight(sizeFont())); }
}  // namespace

// Geometry of one pass: the header, the refresh symbol and a row per folder with a non-zero size;
// height is the whole card's, rounded up.
struct DashboardFolderSection::Layout {
    QRectF header, refresh;
    struct Row {
        size_t folder;
        QRectF icon, caption, bar, reveal;
    };
    std::vector<Row> rows;
    double height = 0;
};

DashboardFolderSection::DashboardFolderSection(DiskHealthService& diskHealth, QWidget* parent)
    : QWidget(parent), diskHealth_(diskHealth),
      spinner_(new SpinnerView(Spinner::ControlSize::Small, ColorPalette::accent(), this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&diskHealth_, &DiskHealthService::changed, this, &DashboardFolderSection::showState);
    showState();
}

double DashboardFolderSection::barFillWidth(double width, uint64_t size, uint64_t maxSize)
{
    // A maxSize of zero counts as 1 so nothing divides by zero, and any fill is at least 4 wide:
    // in a 300-wide bar, 50 of 200 fills 75, while 1 of 200 fills 4 instead of 1.5.
    const double share = static_cast<double>(size) / static_cast<double>(std::max<uint64_t>(maxSize, 1));
    return std::max(kBarMinimum, width * share);
}

DashboardFolderSection::Layout DashboardFolderSection::layout() const
{
    Layout l;
    const double x = kCardPadding, w = std::max(0.0, width() - 2 * kCardPadding);
    double y = kCardPadding;
    // The header is tall enough for either the title line or the small spinner, which takes the
    // refresh symbol's place at its right end.
    l.header = QRectF(x, y, w, std::max(lineHeight(titleFont()), Spinner::side(Spinner::ControlSize::Small)));
    const QSizeF refreshSymbol = Symbols::size(11);
    l.refresh = QRectF(l.header.right() - refreshSymbol.width(), l.header.center().y() - refreshSymbol.height() / 2,
                       refreshSymbol.width(), refreshSymbol.height());
    y += l.header.height();

    const auto& folders = diskHealth_.folderSizes();
    const QSizeF revealSymbol = Symbols::size(10);
    for (size_t i = 0; i < folders.size(); ++i) {
        // Folders of size zero get no row, so row and folder indices differ; r.folder leads back
        // to the service's list.
        if (folders[i].size == 0) continue;
        y += kStackSpacing;
        const double rowHeight = captionHeight() + kCaptionSpacing + kBarHeight;
        const QRectF row(x, y + kRowPadV, w, rowHeight);
        Layout::Row r;
        r.folder = i;
        r.icon = QRectF(row.left(), row.top(), kIconFrame, row.height());
        r.reveal = QRectF(row.right() - revealSymbol.width(), row.center().y() - revealSymbol.height() / 2,
                          revealSymbol.width(), revealSymbol.height());
        const double left = r.icon.right() + kRowSpacing, right = r.reveal.left() - kRowSpacing;
        r.caption = QRectF(left, row.top(), std::max(0.0, right - left), captionHeight());
        r.bar = QRectF(left, r.caption.bottom() + kCaptionSpacing, r.caption.width(), kBarHeight);
        l.rows.push_back(r);
        // Each row takes its content height plus kRowPadV above and below, after kStackSpacing
        // from what precedes it.
        y += rowHeight + 2 * kRowPadV;
    }
    l.height = std::ceil(y + kCardPadding);
    return l;
}

QSize DashboardFolderSection::sizeHint() const { return QSize(600, int(layout().height)); }

std::vector<size_t> DashboardFolderSection::rowFolders() const
{
    std::vector<size_t> folders;
    for (const auto& r : layout().rows) folders.push_back(r.folder);
    return folders;
}

QRect DashboardFolderSection::revealButtonRect(size_t row) const
{
    const Layout l = layout();
    // An index past the last row gives an empty rect.
    return row < l.rows.size() ? l.rows[row].reveal.toAlignedRect() : QRect();
}

// While scanning, the spinner stands where the button would be, so there is no button rect.
QRect DashboardFolderSection::refreshButtonRect() const { return showsSpinner() ? QRect() : layout().refresh.toAlignedRect(); }

bool DashboardFolderSection::showsSpinner() const { return diskHealth_.isScanning(); }

void DashboardFolderSection::showState()
{
    spinner_->setVisible(diskHealth_.isScanning());
    const size_t rows = layout().rows.size();
    // The card's height depends on the row count alone, so geometry is announced only when that
    // count changes.
    if (rows != shownRows_) {
        shownRows_ = rows;
        updateGeometry();
    }
    // resizeEvent ignores its argument; calling it here re-places the spinner in the header as
    // laid out now.
    resizeEvent(nullptr);
    update();
}

void DashboardFolderSection::resizeEvent(QResizeEvent*)
{
    const QRectF header = layout().header;
    const double side = Spinner::side(Spinner::ControlSize::Small);
    spinner_->setGeometry(QRectF(header.right() - side, header.center().y() - side / 2, side, side).toAlignedRect());
}

int DashboardFolderSection::buttonAt(const QPoint& pos) const
{
    const Layout l = layout();
    // Each button answers up to kButtonSlop beyond its symbol on every side.
    auto hits = [&](const QRectF& r) { return r.adjusted(-kButtonSlop, -kButtonSlop, kButtonSlop, kButtonSlop).contains(pos); };
    // The refresh button is checked first and takes no clicks while a scan runs.
    if (!diskHealth_.isScanning() && hits(l.refresh)) return kRefresh;
    for (size_t i = 0; i < l.rows.size(); ++i)
        if (hits(l.rows[i].reveal)) return int(i);
    return kNone;
}

void DashboardFolderSection::mousePressEvent(QMouseEvent* e)
{
    // A press with any button but the left clears the pressed id.
    pressed_ = e->button() == Qt::LeftButton ? buttonAt(e->position().toPoint()) : kNone;
    update();
}

void DashboardFolderSection::mouseReleaseEvent(QMouseEvent* e)
{
    const int pressed = pressed_;
    pressed_ = kNone;
    update();
    // A release away from the pressed button, or after a press on nothing, does nothing.
    if (pressed == kNone || buttonAt(e->position().toPoint()) != pressed) return;
    if (pressed == kRefresh) {
        // Nothing waits for it: the card shows the spinner, then the new sizes.
        diskHealth_.refresh(true);
        return;
    }
    const Layout l = layout();
    // pressed holds a row index; the layout maps it to the folder whose path is revealed.
    FileRevealer::shared().showFolder(diskHealth_.folderSizes()[l.rows[size_t(pressed)].folder].path);
}

bool DashboardFolderSection::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int button = buttonAt(help->pos());
        // Only reveal buttons show the help text, framed to their rect; elsewhere any tooltip is
        // hidden, and tooltip events are always taken here.
        if (button >= 0) QToolTip::showText(help->globalPos(), kRevealHelp, this, revealButtonRect(size_t(button)));
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void DashboardFolderSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QRectF(rect()));
    const Layout l = layout();
    const QColor subtle = ColorPalette::subtleText();
    drawLine(p, l.header, titleFont(), ColorPalette::primaryText(), kTitle);
    if (!diskHealth_.isScanning())
        Symbols::paint(p, l.refresh.center(), QStringLiteral("arrow.clockwise"), 11,
                       pressed_ == kRefresh ? ColorPalette::secondaryText() : subtle);

    const auto& folders = diskHealth_.folderSizes();
    // maxSize starts at 1, so the division never meets zero and the largest folder fills its whole
    // bar.
    uint64_t maxSize = 1;
    for (const auto& f : folders) maxSize = std::max(maxSize, f.size);
    for (size_t i = 0; i < l.rows.size(); ++i) {
        const Layout::Row& r = l.rows[i];
        const DiskHealthService::FolderInfo& folder = folders[r.folder];
        Symbols::paint(p, r.icon.center(), folder.icon, 12, SystemColors::opacity(ColorPalette::accent(), 0.8));
        const QString size = ByteFormatter::format(folder.size);
        const double sizeWidth = std::ceil(textWidth(sizeFont(), size));
        // The name is cut short of the size text plus 8, so the two never overlap.
        drawLine(p, r.caption.adjusted(0, 0, -sizeWidth - 8, 0), nameFont(), ColorPalette::primaryText(), folder.name);
        drawLine(p, r.caption, sizeFont(), ColorPalette::secondaryText(), size, Qt::AlignRight | Qt::AlignVCenter);

        p.setPen(Qt::NoPen);
        p.setBrush(SystemColors::opacity(Qt::white, 0.04));
        p.drawPath(Shapes::continuousRoundedRect(r.bar, 2));
        const double fill = barFillWidth(r.bar.width(), folder.size, maxSize);
        // The gradient runs across the filled length only, so every bar fades from 0.6 to 0.3
        // however short it is.
        QLinearGradient gradient(r.bar.topLeft(), r.bar.topLeft() + QPointF(fill, 0));
        gradient.setColorAt(0, SystemColors::opacity(ColorPalette::accent(), 0.6));
        gradient.setColorAt(1, SystemColors::opacity(ColorPalette::accent(), 0.3));
        p.setBrush(gradient);
        p.drawPath(Shapes::continuousRoundedRect(QRectF(r.bar.topLeft(), QSizeF(fill, kBarHeight)), 2));

        // The reveal symbol brightens while its row's button is held down.
        const double revealOpacity = pressed_ == int(i) ? 1.0 : 0.6;
        Symbols::paint(p, r.reveal.center(), QStringLiteral("folder"), 10, SystemColors::opacity(subtle, revealOpacity));
    }
}
