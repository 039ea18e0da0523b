/*
 * Works out and paints the card shown after a cleanup. layout() asks parts() which sections apply,
 * stacks their heights top to bottom with fixed gaps and centres the card in the overlay's
 * contents; paintEvent runs layout() again and draws each section into its rect, so the height
 * helpers below and the drawing code must measure the same way. The disk figures come from
 * Sources::diskSpace each time they are asked for. The snapshot answer arrives after construction
 * and grows the card by one note when it is positive.
 */
#include "smartclean/CleanerResultDialog.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "foundation/DiskHealthService.h"
#include "foundation/Paths.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "quarantine/QuarantineService.h"
#include "snapshots/SnapshotService.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {
// Spacings and box sizes shared by the height helpers and paintEvent: changing one moves both the
// reserved height and the drawn position.
constexpr double kPad = 24, kSpacing = 20, kIcon = 56, kSummaryPadH = 16, kSummaryPadV = 12, kSummarySpacing = 20,
                 kDividerHeight = 36, kBoxPad = 12, kDiskSpacing = 8, kRowSpacing = 6, kBarHeight = 6, kLabelBox = 38,
                 kPercentBox = 28, kBreakdownSpacing = 6, kNoteSpacing = 6, kDonePadV = 10, kFigureSpacing = 3;
QFont titleFont() { return AppFonts::font(18, QFont::Bold); }
QFont figureFont() { return AppFonts::font(18, QFont::Bold); }
QFont figureLabelFont() { return AppFonts::font(9, QFont::Medium); }
QFont boxTitleFont()
{
    QFont f = AppFonts::font(9, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return f;
}
QFont dropFont() { return AppFonts::font(10, QFont::Bold); }
QFont rowLabelFont() { return AppFonts::font(9); }
QFont percentFont() { return AppFonts::font(9, QFont::Medium); }
QFont keyFont() { return AppFonts::font(11); }
QFont bytesFont() { return AppFonts::font(11, QFont::Medium); }
QFont noteFont() { return AppFonts::font(10); }
QFont doneFont() { return AppFonts::font(12, QFont::DemiBold); }
double contentWidth() { return CleanerResultDialog::kCardWidth - 2 * kPad; }
double lineHeight(const QFont& f) { return QFontMetricsF(f).height(); }
// Note text wraps within the content width less the 10-point symbol and its gap. noteHeight
// measures against an effectively unbounded height (1e6), so the bounding rect gives the wrapped
// height, and never less than the symbol's.
double noteTextWidth() { return contentWidth() - Symbols::size(10).width() - kNoteSpacing; }
double noteHeight(const QString& text)
{
    return std::max(Symbols::size(10).height(),
                    QFontMetricsF(noteFont()).boundingRect(QRectF(0, 0, noteTextWidth(), 1e6), Qt::TextWordWrap, text).height());
}
// Value line, gap, label line; summaryHeight pads the taller of this and the divider.
double figureHeight() { return lineHeight(figureFont()) + kFigureSpacing + lineHeight(figureLabelFont()); }
double summaryHeight() { return kSummaryPadV + std::max(figureHeight(), kDividerHeight) + kSummaryPadV; }
double diskRowHeight() { return std::max({lineHeight(rowLabelFont()), lineHeight(percentFont()), kBarHeight}); }
// The header line holds the title on the left and the drop on the right, so it takes the taller of
// the two fonts. Each of the two bar rows is preceded by kDiskSpacing, just as the paint loop
// advances.
double diskHeight()
{
    return kBoxPad + std::max(lineHeight(boxTitleFont()), lineHeight(dropFont())) + kDiskSpacing + diskRowHeight() + kDiskSpacing +
           diskRowHeight() + kBoxPad;
}
double breakdownRowHeight() { return std::max(lineHeight(keyFont()), lineHeight(bytesFont())); }
// Each row is preceded by kBreakdownSpacing, matching the paint loop that adds the spacing before
// drawing each row. For example, 3 rows add 3 × (6 + row height) below the title.
double breakdownHeight(size_t rows)
{
    return kBoxPad + lineHeight(boxTitleFont()) + double(rows) * (kBreakdownSpacing + breakdownRowHeight()) + kBoxPad;
}
double doneHeight() { return kDonePadV + lineHeight(doneFont()) + kDonePadV; }
// Floors, so 0.999 shows 99% and only a full disk reads 100%. The 1e-9 keeps ratios such as 0.29,
// whose product is 28.999999999999996 in doubles, from flooring to 28.
int wholePercent(double ratio) { return static_cast<int>(std::floor(ratio * 100.0 + 1e-9)); }
}  // namespace

// Rects of sections that parts left out stay empty.
struct CleanerResultDialog::Layout {
    Parts parts;
    QRectF card, icon, title, summary, disk, breakdown, quarantineNote, snapshotNote, done;
};

// A missing figure reads as 0, so an unreadable total makes compareDisk return nothing and hides
// the disk box. A snapshot listing that fails counts as none.
CleanerResultDialog::Sources CleanerResultDialog::Sources::system()
{
    Sources s;
    s.diskSpace = [] {
        const auto figures = DiskHealthService::defaultSources().fileSystemSpace(Paths::homeDirectory());
        if (!figures) return std::pair<uint64_t, uint64_t>(0, 0);
        return std::pair<uint64_t, uint64_t>(figures->total.value_or(0), figures->free.value_or(0));
    };
    s.hasLocalSnapshots = [](QObject* context, std::function<void(bool)> done) {
        SnapshotService().listSnapshots(context, [done = std::move(done)](const SnapshotService::Listing& listing) {
            done(!listing.error && !listing.snapshots.empty());
        });
    };
    return s;
}

QString CleanerResultDialog::DiskComparison::beforePercent() const { return QString::number(wholePercent(before)) + u'%'; }

QString CleanerResultDialog::DiskComparison::afterPercent() const { return QString::number(wholePercent(after)) + u'%'; }

// Computed from the ratios, not from the floored percentages: before 0.823 and after 0.791 give "↓
// 3.2%" even though the rows show 82% and 79%.
QString CleanerResultDialog::DiskComparison::dropText() const
{
    return kDropPrefix + QString::number((before - after) * 100.0, 'f', 1) + u'%';
}

// `free` is the space after the cleanup, so the space before is `free` minus `freed`. For example,
// total 500 GB, free 100 GB, freed 20 GB gives a before of 420/500 = 0.84 and an after of 400/500
// = 0.80.
std::optional<CleanerResultDialog::DiskComparison> CleanerResultDialog::compareDisk(uint64_t total, uint64_t free, uint64_t freed)
{
    // An unreadable total shows no comparison rather than invented figures.
    if (total == 0) return std::nullopt;
    const uint64_t freeBefore = free > freed ? free - freed : 0;
    const auto used = [total](uint64_t freeBytes) {
        // A volume that reports more free bytes than its size is empty, not negatively full.
        return freeBytes >= total ? 0.0 : double(total - freeBytes) / double(total);
    };
    DiskComparison c;
    // When `freed` reaches or exceeds `free`, the disk counts as full before the cleanup.
    c.before = freed >= free ? 1.0 : used(freeBefore);
    c.after = used(free);
    return c;
}

// stable_sort keeps entries of equal size in the order the snapshot iterates them.
std::vector<std::pair<QString, uint64_t>> CleanerResultDialog::breakdown(const Snapshot& snapshot)
{
    std::vector<std::pair<QString, uint64_t>> rows(snapshot.begin(), snapshot.end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return rows;
}

// Only exactly 1 takes the singular text; any other count, 0 included, goes through the format.
QString CleanerResultDialog::quarantineNote(int64_t days) { return days == 1 ? kQuarantineNoteOneDay : kQuarantineNoteFormat.arg(days); }

// Both overlay callbacks close the card through dismiss. The snapshot check starts here. Until it
// answers, hasLocalSnapshots_ stays false and no snapshot note is laid out. When the answer comes,
// update() repaints with the taller card and snapshotCheckAnswered tells anyone waiting.
CleanerResultDialog::CleanerResultDialog(std::optional<Outcome> outcome, std::optional<Snapshot> snapshot, Sources sources,
                                         std::function<void(bool)> setShowResult, std::function<void()> onDismiss, QWidget* parent)
    : ModalCardOverlay([this] { dismiss(); }, [this] { dismiss(); }, parent), outcome_(std::move(outcome)),
      snapshot_(std::move(snapshot)), sources_(std::move(sources)), setShowResult_(std::move(setShowResult)),
      onDismiss_(std::move(onDismiss))
{
    // The answer of a listing that outlives the card is dropped with it.
    sources_.hasLocalSnapshots(this, [guard = QPointer<CleanerResultDialog>(this)](bool found) {
        // The guard is null once the card has been destroyed, so a late answer touches nothing.
        if (!guard) return;
        guard->hasLocalSnapshots_ = found;
        guard->update();
        emit guard->snapshotCheckAnswered();
    });
}

void CleanerResultDialog::dismiss()
{
    // Copies: the screen drops this card as the flag clears.
    const auto onDismiss = onDismiss_;
    // The flag is cleared first, which is why onDismiss runs from the local copy rather than from
    // the member.
    setShowResult_(false);
    onDismiss();
}

// Reads the disk space afresh on each call. parts() and paintEvent both call it, so one paint
// queries the disk more than once.
std::optional<CleanerResultDialog::DiskComparison> CleanerResultDialog::diskComparison() const
{
    if (!outcome_) return std::nullopt;
    const auto [total, free] = sources_.diskSpace();
    return compareDisk(total, free, outcome_->result.freedBytes);
}

// Without an outcome every flag stays false, the snapshot note included, and the card shows only
// the icon, title and Done. The disk box needs both bytes freed and a readable total; a partial
// failure adds the red "Failed" figure.
CleanerResultDialog::Parts CleanerResultDialog::parts() const
{
    Parts parts;
    if (!outcome_) return parts;
    const CleanerService::CleanResult& r = outcome_->result;
    parts.summary = true;
    parts.failed = !r.failed.empty();
    parts.disk = r.freedBytes != 0 && diskComparison().has_value();
    parts.breakdown = snapshot_ && !snapshot_->empty();
    // Only a cleanup that moved something into the quarantine may say so.
    parts.quarantineNote = outcome_->road == CleanerConfirmDialog::Road::quarantine && r.cleaned > 0;
    parts.snapshotNote = hasLocalSnapshots_;
    return parts;
}

// Builds (rect, height) pairs in display order, then fills the rects. The card's height is two
// pads, one gap between each pair of neighbours, and the heights. For example, with no outcome
// that is 2×24 + 2×20 + 56 + title + done.
CleanerResultDialog::Layout CleanerResultDialog::layout() const
{
    Layout l;
    l.parts = parts();
    const double w = contentWidth();
    std::vector<std::pair<QRectF*, double>> stack = {{&l.icon, kIcon}, {&l.title, lineHeight(titleFont())}};
    if (l.parts.summary) stack.emplace_back(&l.summary, summaryHeight());
    if (l.parts.disk) stack.emplace_back(&l.disk, diskHeight());
    if (l.parts.breakdown) stack.emplace_back(&l.breakdown, breakdownHeight(snapshot_->size()));
    if (l.parts.quarantineNote) stack.emplace_back(&l.quarantineNote, noteHeight(quarantineNote(QuarantineService::purgePeriodDays())));
    if (l.parts.snapshotNote) stack.emplace_back(&l.snapshotNote, noteHeight(kSnapshotNote));
    stack.emplace_back(&l.done, doneHeight());

    double h = 2 * kPad + kSpacing * double(stack.size() - 1);
    for (const auto& part : stack) h += part.second;
    const QRectF area = contentsRect();
    // The card is centred both ways in the overlay's contents, so its position follows the
    // widget's size.
    l.card = QRectF(area.center().x() - kCardWidth / 2, area.center().y() - h / 2, kCardWidth, h);
    double y = l.card.top() + kPad;
    for (const auto& [rect, height] : stack) {
        *rect = QRectF(l.card.left() + kPad, y, w, height);
        y += height + kSpacing;
    }
    // The stack gave the icon the full content width; it is narrowed here to a kIcon square
    // centred on the card.
    l.icon = QRectF(l.card.center().x() - kIcon / 2, l.icon.top(), kIcon, kIcon);
    return l;
}

// A cleanup that cleaned anything counts as complete even when some items failed.
bool CleanerResultDialog::cleanupFailed() const
{
    return outcome_ && outcome_->result.cleaned == 0 && !outcome_->result.failed.empty();
}

QString CleanerResultDialog::titleText() const { return cleanupFailed() ? kFailedTitle : kTitle; }

QString CleanerResultDialog::symbolName() const
{
    return cleanupFailed() ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark");
}

QColor CleanerResultDialog::symbolColor() const
{
    return cleanupFailed() ? SystemColors::orange() : SystemColors::green();
}

QRectF CleanerResultDialog::cardRect() const { return layout().card; }

QRectF CleanerResultDialog::confirmButtonRect() const { return layout().done; }

void CleanerResultDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFrame(p, {16, QColor::fromRgbF(0.1f, 0.1f, 0.16f), SystemColors::opacity(Qt::white, 0.08),
                   SystemColors::opacity(Qt::black, 0.5), 20});
    const Layout l = layout();
    const QColor green = SystemColors::green();
    const QColor cyan = SystemColors::cyan();

    const QColor accent = symbolColor();
    // Inset by half the 3-pixel pen so the ring's stroke stays inside the icon rect.
    const QRectF ring = l.icon.adjusted(1.5, 1.5, -1.5, -1.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(SystemColors::opacity(accent, 0.15), 3));
    p.drawEllipse(ring);
    p.setPen(QPen(SystemColors::opacity(accent, 0.6), 3, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree: starting at the top and sweeping −360° draws a full
    // clockwise circle over the faint track.
    p.drawArc(ring, 90 * 16, -360 * 16);
    Symbols::paint(p, l.icon.center(), symbolName(), 22, accent);

    p.setFont(titleFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(l.title, Qt::AlignCenter | Qt::TextSingleLine, titleText());

    // Each column is as wide as the wider of its value and its label. inner adds, for every gap,
    // spacing on both sides of a 1-pixel divider. For example, columns 60 and 50 wide give inner
    // 110 + 41 = 151 and a box 183 wide, centred on the summary rect.
    if (l.parts.summary) {
        const CleanerService::CleanResult& r = outcome_->result;
        struct Figure {
            QString value;
            // Labels are held by reference to the class's static strings, which outlive the
            // painting.
            const QString& label;
            QColor color;
        };
        std::vector<Figure> figures = {{QString::number(r.cleaned), kCleanedLabel, green},
                                       {ByteFormatter::format(r.freedBytes), kFreedLabel, cyan}};
        if (l.parts.failed) figures.push_back({QString::number(r.failed.size()), kFailedLabel, SystemColors::red()});
        const QFontMetricsF valueFm(figureFont()), labelFm(figureLabelFont());
        std::vector<double> widths;
        double inner = 0;
        for (const Figure& f : figures) {
            widths.push_back(std::max(valueFm.horizontalAdvance(f.value), labelFm.horizontalAdvance(f.label)));
            inner += widths.back();
        }
        inner += double(figures.size() - 1) * (2 * kSummarySpacing + 1);
        const QRectF box(l.summary.center().x() - inner / 2 - kSummaryPadH, l.summary.top(), inner + 2 * kSummaryPadH, l.summary.height());
        p.fillPath(Shapes::continuousRoundedRect(box, 10), SystemColors::opacity(Qt::white, 0.03));
        p.setPen(QPen(SystemColors::opacity(Qt::white, 0.05), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(box, 1), 9.5));
        double x = box.left() + kSummaryPadH;
        // The figures, each a value line over a label line, are centred vertically in the box.
        const double top = box.center().y() - figureHeight() / 2;
        for (size_t i = 0; i < figures.size(); ++i) {
            if (i > 0) {
                x += kSummarySpacing;
                // The divider sits centred vertically in the box, between two kSummarySpacing
                // gaps.
                p.fillRect(QRectF(x, box.center().y() - kDividerHeight / 2, 1, kDividerHeight), SystemColors::opacity(Qt::white, 0.06));
                x += 1 + kSummarySpacing;
            }
            p.setFont(figureFont());
            p.setPen(figures[i].color);
            p.drawText(QRectF(x, top, widths[i], valueFm.height()), Qt::AlignCenter | Qt::TextSingleLine, figures[i].value);
            p.setFont(figureLabelFont());
            p.setPen(SystemColors::opacity(ColorPalette::subtleText(), 0.5));
            p.drawText(QRectF(x, top + valueFm.height() + kFigureSpacing, widths[i], labelFm.height()), Qt::AlignCenter | Qt::TextSingleLine,
                       figures[i].label);
            x += widths[i];
        }
    }

    const QColor boxTitleColor = SystemColors::opacity(ColorPalette::subtleText(), 0.4);
    if (l.parts.disk) {
        // Relies on the earlier call in parts() having found a comparison, since the disk flag is
        // set only then.
        const DiskComparison c = *diskComparison();
        p.fillPath(Shapes::continuousRoundedRect(l.disk, 8), SystemColors::opacity(Qt::white, 0.02));
        const QRectF inner = l.disk.adjusted(kBoxPad, kBoxPad, -kBoxPad, -kBoxPad);
        const double headerH = std::max(lineHeight(boxTitleFont()), lineHeight(dropFont()));
        p.setFont(boxTitleFont());
        p.setPen(boxTitleColor);
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), headerH), Qt::AlignLeft | Qt::AlignVCenter, kDiskTitle);
        p.setFont(dropFont());
        p.setPen(green);
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), headerH), Qt::AlignRight | Qt::AlignVCenter, c.dropText());
        struct Row {
            const QString& label;
            double ratio;
            QString percent;
            QColor percentColor, from, to;
        } rows[] = {
            {kBeforeLabel, c.before, c.beforePercent(), SystemColors::orange(), SystemColors::orange(), SystemColors::opacity(SystemColors::red(), 0.7)},
            {kAfterLabel, c.after, c.afterPercent(), green, SystemColors::opacity(green, 0.6), SystemColors::opacity(cyan, 0.5)},
        };
        // Rows start below the header line and advance by row height plus spacing, as diskHeight
        // reserves.
        double y = inner.top() + headerH + kDiskSpacing;
        for (const Row& row : rows) {
            const QRectF line(inner.left(), y, inner.width(), diskRowHeight());
            p.setFont(rowLabelFont());
            p.setPen(ColorPalette::subtleText());
            p.drawText(QRectF(line.left(), line.top(), kLabelBox, line.height()), Qt::AlignLeft | Qt::AlignVCenter, row.label);
            // The track spans the width left between the label box and the percent box, with
            // kRowSpacing on each side.
            const QRectF track(line.left() + kLabelBox + kRowSpacing, line.center().y() - kBarHeight / 2,
                               line.width() - kLabelBox - kPercentBox - 2 * kRowSpacing, kBarHeight);
            p.fillPath(Shapes::continuousRoundedRect(track, 3), SystemColors::opacity(Qt::white, 0.06));
            // The fill is the track's width times the ratio clamped to 0–1. The gradient spans the
            // whole track, so a short bar shows only the start colour's end of it. A zero-width
            // fill is not drawn.
            const QRectF fill(track.left(), track.top(), track.width() * std::clamp(row.ratio, 0.0, 1.0), track.height());
            QLinearGradient g(track.topLeft(), track.topRight());
            g.setColorAt(0, row.from);
            g.setColorAt(1, row.to);
            if (fill.width() > 0) p.fillPath(Shapes::continuousRoundedRect(fill, 3), g);
            p.setFont(percentFont());
            p.setPen(row.percentColor);
            p.drawText(QRectF(line.right() - kPercentBox, line.top(), kPercentBox, line.height()), Qt::AlignRight | Qt::AlignVCenter,
                       row.percent);
            y += diskRowHeight() + kDiskSpacing;
        }
    }

    if (l.parts.breakdown) {
        p.fillPath(Shapes::continuousRoundedRect(l.breakdown, 8), SystemColors::opacity(Qt::white, 0.02));
        const QRectF inner = l.breakdown.adjusted(kBoxPad, kBoxPad, -kBoxPad, -kBoxPad);
        p.setFont(boxTitleFont());
        p.setPen(boxTitleColor);
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), lineHeight(boxTitleFont())), Qt::AlignLeft | Qt::AlignVCenter,
                   kBreakdownTitle);
        // y starts at the title's bottom; each row adds its spacing first, as breakdownHeight
        // counts.
        double y = inner.top() + lineHeight(boxTitleFont());
        for (const auto& [key, bytes] : breakdown(*snapshot_)) {
            y += kBreakdownSpacing;
            const QRectF line(inner.left(), y, inner.width(), breakdownRowHeight());
            p.setPen(Qt::NoPen);
            p.setBrush(SystemColors::opacity(green, 0.5));
            p.drawEllipse(QRectF(line.left(), line.center().y() - 2, 4, 4));
            p.setFont(keyFont());
            p.setPen(ColorPalette::secondaryText());
            // The key starts after the 4-pixel dot and an 8-pixel gap; the bytes are right-aligned
            // on the same line.
            p.drawText(line.adjusted(4 + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, key);
            p.setFont(bytesFont());
            p.setPen(SystemColors::opacity(green, 0.7));
            p.drawText(line, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, ByteFormatter::format(bytes));
            y += breakdownRowHeight();
        }
    }

    const auto note = [&](const QRectF& r, const QString& symbol, const QColor& symbolColor, const QString& text) {
        const QFontMetricsF fm(noteFont());
        const QRectF textBox = fm.boundingRect(QRectF(0, 0, noteTextWidth(), 1e6), Qt::TextWordWrap, text);
        const double symbolW = Symbols::size(10).width();
        // The symbol and the measured text are centred together as one group in the note's rect,
        // and the text is centred vertically on the rect's middle.
        const double x = r.center().x() - (symbolW + kNoteSpacing + textBox.width()) / 2;
        Symbols::paint(p, QPointF(x + symbolW / 2, r.center().y()), symbol, 10, symbolColor);
        p.setFont(noteFont());
        p.setPen(SystemColors::opacity(ColorPalette::subtleText(), 0.5));
        p.drawText(QRectF(x + symbolW + kNoteSpacing, r.center().y() - textBox.height() / 2, textBox.width() + 1, textBox.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    };
    if (l.parts.quarantineNote)
        note(l.quarantineNote, QStringLiteral("shield.lefthalf.filled"), SystemColors::opacity(SystemColors::orange(), 0.6),
             quarantineNote(QuarantineService::purgePeriodDays()));
    if (l.parts.snapshotNote)
        note(l.snapshotNote, QStringLiteral("camera.on.rectangle"), SystemColors::opacity(cyan, 0.6), kSnapshotNote);

    // Set after everything else is painted, so only the Done button dims while it is pressed.
    if (pressed() == Target::confirm) p.setOpacity(0.7);
    QLinearGradient doneFill(l.done.topLeft(), l.done.topRight());
    doneFill.setColorAt(0, SystemColors::opacity(green, 0.6));
    doneFill.setColorAt(1, SystemColors::opacity(green, 0.4));
    p.fillPath(Shapes::continuousRoundedRect(l.done, 8), doneFill);
    p.setFont(doneFont());
    p.setPen(Qt::white);
    p.drawText(l.done, Qt::AlignCenter | Qt::TextSingleLine, kDoneLabel);
}
