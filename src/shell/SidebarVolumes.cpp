/*
 * Builds the sidebar's volumes block and its scan buttons. SidebarVolumesBlock::update empties its
 * layout and rebuilds it from the given volumes, the selected volume and an optional scan result.
 * It adds a Volumes heading and one row per volume; with a result it also adds a divider, a
 * scan-info card, and a hidden-space card when the hidden bytes are nonzero. Rows report clicks
 * through volumeClicked, and rows, infoCard and hiddenCard look up the current children by type.
 * SidebarScanButtons holds two ScanButtons whose clicks emit scanRequested with false for a rescan
 * and true for an administrator scan.
 */
#include "shell/SidebarVolumes.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "shell/Sidebar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr const char* kFreeSuffix = " free";
constexpr const char* kHiddenSpace = "Hidden space";

QColor alpha(const QColor& c, double a) { return SystemColors::opacity(c, a); }

// A 1 pt line from white 8 % to clear, 8 pt above and below.
class ScanInfoDivider : public QWidget {
public:
    // The line is drawn at y 8 and fades from 8 % white at the left to clear at the right.
    explicit ScanInfoDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(8 + 1 + 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, alpha(Qt::white, 0.08));
        g.setColorAt(1, Qt::transparent);
        p.fillRect(QRectF(0, 8, width(), 1), g);
    }
};

// One of the two buttons at the bottom of the sidebar.
class ScanButton : public QWidget {
public:
    ScanButton(QString symbol, QString text, QColor color, double fill, double stroke, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), text_(std::move(text)), color_(std::move(color)),
          fill_(fill), stroke_(stroke)
    {
        setObjectName(text_);
        setCursor(Qt::PointingHandCursor);
        // The height is 8 px padding, a 16 px content line and 8 px padding, 32 px in all.
        setFixedHeight(8 + 16 + 8);
    }
    // This may stay empty; the release handler checks it before calling.
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        p.fillPath(Shapes::continuousRoundedRect(r, 8), alpha(color_, fill_));
        p.setPen(QPen(alpha(color_, stroke_), 1));
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), 8));
        const QFont font = AppFonts::font(12, QFont::Medium);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text_);
        // The symbol and the label are centred as one group: symbol width, a 6 px gap, then the
        // text width. For example, a 12 px symbol and 60 px of text in a 172 px button start at x
        // 47.
        const double total = Symbols::size(12).width() + 6 + textWidth;
        double x = (width() - total) / 2;
        Symbols::paint(p, QPointF(x + Symbols::size(12).width() / 2, height() / 2.0), symbol_, 12, color_);
        x += Symbols::size(12).width() + 6;
        p.setFont(font);
        p.setPen(color_);
        p.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // This fires on a left-button release inside the button.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick();
    }

private:
    QString symbol_, text_;
    QColor color_;
    double fill_, stroke_;
};
}  // namespace

SidebarVolumeRow::SidebarVolumeRow(const DiskInfo& volume, bool selected, QWidget* parent)
    : QWidget(parent), volume_(volume), selected_(selected)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(sizeHint().height());
}

QSize SidebarVolumeRow::sizeHint() const
{
    const int name = QFontMetrics(AppFonts::font(11, QFont::Medium)).height();
    const int free = QFontMetrics(AppFonts::font(9)).height();
    // The height is 8 px top, the name line, a 2 px gap, the 3 px bar, a 2 px gap, the free-space
    // line and 8 px bottom. paintEvent walks its y through the same steps.
    return {196, 8 + name + 2 + 3 + 2 + free + 8};
}

double SidebarVolumeRow::usedFraction(const DiskInfo& v)
{
    // A zero total returns 0 instead of dividing by zero.
    if (v.totalSize == 0) return 0;
    // When free exceeds total, used is clamped to 0 rather than letting the unsigned subtraction
    // wrap.
    const uint64_t used = v.freeSize > v.totalSize ? 0 : v.totalSize - v.freeSize;
    // For example, a total of 500 with 100 free gives 400 / 500 = 0.8.
    return static_cast<double>(used) / static_cast<double>(v.totalSize);
}

QColor SidebarVolumeRow::usageColor(double f)
{
    // The thresholds are strict: 0.8 gives warning, and exactly 0.9 still gives warning.
    if (f > 0.9) return ColorPalette::danger();
    if (f > 0.75) return ColorPalette::warning();
    return ColorPalette::accent();
}

QString SidebarVolumeRow::driveSymbol(const DiskInfo& v)
{
    // The root mount always gets the internal symbol, even when it is marked removable.
    if (v.mountPoint == "/") return QStringLiteral("internaldrive.fill");
    if (v.isRemovable) return QStringLiteral("externaldrive.fill");
    return v.isInternal ? QStringLiteral("internaldrive.fill") : QStringLiteral("externaldrive.fill");
}

void SidebarVolumeRow::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked(volume_);
}

void SidebarVolumeRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected_) p.fillPath(Shapes::continuousRoundedRect(rect(), 6), alpha(Qt::white, 0.06));
    const QColor iconColor = selected_ ? ColorPalette::accent() : ColorPalette::secondaryText();
    // The icon is centred in an 18 px column starting at x 8, and the text column starts at x 34.
    Symbols::paint(p, QPointF(8 + 9, height() / 2.0), driveSymbol(volume_), 14, iconColor);

    const double x = 8 + 18 + 8;
    const double w = width() - x - 8;
    double y = 8;
    const QFont nameFont = AppFonts::font(11, QFont::Medium);
    const QFontMetricsF nameMetrics(nameFont);
    p.setFont(nameFont);
    p.setPen(ColorPalette::primaryText());
    p.drawText(QRectF(x, y, w, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(volume_.name, Qt::ElideRight, w));
    y += nameMetrics.height() + 2;

    const QRectF track(x, y, w, 3);
    p.fillPath(Shapes::continuousRoundedRect(track, 1.5), alpha(Qt::white, 0.08));
    const double f = usedFraction(volume_);
    // The used part is drawn over the faint track only when the fraction is above zero.
    if (f > 0) p.fillPath(Shapes::continuousRoundedRect(QRectF(x, y, w * f, 3), 1.5), usageColor(f));
    y += 3 + 2;

    const QFont freeFont = AppFonts::font(9);
    p.setFont(freeFont);
    p.setPen(ColorPalette::subtleText());
    p.drawText(QRectF(x, y, w, QFontMetricsF(freeFont).height()), Qt::AlignLeft | Qt::AlignVCenter,
               ByteFormatter::format(volume_.freeSize) + QLatin1String(kFreeSuffix));
}

SidebarInfoCard::SidebarInfoCard(const ScanResult& result, QWidget* parent)
    : QWidget(parent), files_(QString::number(result.totalFilesScanned)), time_(result.formattedDuration())
{
    setFixedHeight(sizeHint().height());
}

void SidebarInfoCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Shapes::continuousRoundedRect(rect(), 6), alpha(Qt::white, 0.04));
    // Each entry has a symbol, a label indented 22 px, and a value right-aligned on the same 14 px
    // line.
    const struct {
        const char* symbol;
        const char* label;
        QString value;
    } rows[] = {{"doc.on.doc", "Files", files_}, {"clock", "Time", time_}};
    double y = 8;
    for (const auto& row : rows) {
        const QRectF line(8, y, width() - 16, 14);
        Symbols::paint(p, QPointF(line.left() + 7, line.center().y()), QString::fromLatin1(row.symbol), 9,
                       ColorPalette::subtleText());
        p.setFont(AppFonts::font(10));
        p.setPen(ColorPalette::subtleText());
        p.drawText(line.adjusted(14 + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(row.label));
        p.setFont(AppFonts::font(10, QFont::Medium));
        p.setPen(ColorPalette::secondaryText());
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, row.value);
        y += 14 + 4;
    }
}

SidebarHiddenCard::SidebarHiddenCard(uint64_t bytes, QWidget* parent)
    : QWidget(parent), text_(ByteFormatter::format(bytes))
{
    // Both the width and the height are fixed from sizeHint, so the card is only as wide as its
    // contents and the block can centre it.
    setFixedSize(sizeHint());
}

QSize SidebarHiddenCard::sizeHint() const
{
    const QFontMetrics big(AppFonts::font(12, QFont::Bold));
    const QFontMetrics small(AppFonts::font(9));
    // The width is the wider of two lines: the symbol, 4 px and the amount, or the caption.
    const int first = qRound(Symbols::size(10).width()) + 4 + big.horizontalAdvance(text_);
    const int width = std::max(first, small.horizontalAdvance(QString::fromLatin1(kHiddenSpace)));
    return {8 + width + 8, 8 + big.height() + 3 + small.height() + 8};
}

void SidebarHiddenCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor warning = ColorPalette::warning();
    p.fillPath(Shapes::continuousRoundedRect(rect(), 6), alpha(warning, 0.08));
    p.setPen(QPen(alpha(warning, 0.15), 1));
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(rect(), 1), 6));
    const QFont big = AppFonts::font(12, QFont::Bold);
    const int lineHeight = QFontMetrics(big).height();
    const double symbolWidth = Symbols::size(10).width();
    Symbols::paint(p, QPointF(8 + symbolWidth / 2, 8 + lineHeight / 2.0), QStringLiteral("eye.slash.fill"), 10, warning);
    p.setFont(big);
    p.setPen(warning);
    p.drawText(QRectF(8 + symbolWidth + 4, 8, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text_);
    p.setFont(AppFonts::font(9));
    p.setPen(ColorPalette::subtleText());
    // The 19 px is 8 px top, the 3 px gap and 8 px bottom, so the caption band is one small-font
    // line tall.
    p.drawText(QRectF(8, 8 + lineHeight + 3, width(), height() - lineHeight - 19), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromLatin1(kHiddenSpace));
}

SidebarVolumesBlock::SidebarVolumesBlock(QWidget* parent) : QWidget(parent)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(12, 0, 12, 0);
    layout_->setSpacing(8);
    // A new block shows only the Volumes heading until update is called with data.
    update({}, std::nullopt, std::nullopt);
}

void SidebarVolumesBlock::update(const std::vector<DiskInfo>& volumes, const std::optional<DiskInfo>& selected,
                                 const std::optional<ScanResult>& result)
{
    // Taking item 0 until none remain removes every item. Deleting each widget drops the old rows
    // and cards along with their connections.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout_->addWidget(new SidebarSectionHeader(QStringLiteral("Volumes"), 0, 0, this));
    for (const DiskInfo& v : volumes) {
        // The selection is matched by id alone, so a row stays selected even when other fields of
        // the volume differ.
        auto* row = new SidebarVolumeRow(v, selected && selected->id == v.id, this);
        connect(row, &SidebarVolumeRow::clicked, this, &SidebarVolumesBlock::volumeClicked);
        layout_->addWidget(row);
    }
    if (result) {
        layout_->addWidget(new ScanInfoDivider(this));
        layout_->addWidget(new SidebarSectionHeader(QStringLiteral("Scan Info"), 0, 0, this));
        layout_->addWidget(new SidebarInfoCard(*result, this));
        if (result->hiddenSpaceBytes > 0) {
            layout_->addWidget(new SidebarSectionHeader(QStringLiteral("Hidden Space"), 0, 0, this));
            // The hidden card has a fixed width narrower than the block, so it is centred
            // horizontally.
            layout_->addWidget(new SidebarHiddenCard(result->hiddenSpaceBytes, this), 0, Qt::AlignHCenter);
        }
    }
}

QList<SidebarVolumeRow*> SidebarVolumesBlock::rows() const { return findChildren<SidebarVolumeRow*>(); }
SidebarInfoCard* SidebarVolumesBlock::infoCard() const { return findChild<SidebarInfoCard*>(); }
SidebarHiddenCard* SidebarVolumesBlock::hiddenCard() const { return findChild<SidebarHiddenCard*>(); }

SidebarScanButtons::SidebarScanButtons(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 12);
    layout->setSpacing(6);
    auto* rescan = new ScanButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Rescan"),
                                  ColorPalette::accent(), 0.12, 0.20, this);
    auto* admin = new ScanButton(QStringLiteral("lock.shield.fill"), QStringLiteral("Admin Scan"),
                                 ColorPalette::warning(), 0.08, 0.15, this);
    // Both buttons are children of this widget, so the captured this outlives their handlers.
    rescan->onClick = [this] { emit scanRequested(false); };
    admin->onClick = [this] { emit scanRequested(true); };
    layout->addWidget(rescan);
    layout->addWidget(admin);
    rescan_ = rescan;
    admin_ = admin;
}
