/*
 * Draws and drives the tray panel: disk and memory gauges, the top processes with optional quit
 * buttons, and Open and Refresh buttons. current() takes a Shown snapshot from the monitor.
 * layout() derives every rectangle from that snapshot and is used alike for sizing, painting and
 * hit-testing. Quit buttons come from off-thread AppQuitter lookups stored in quittable_, keyed by
 * pid and name; hiding the panel discards them and bumps lookupRound_ so late answers are dropped.
 * The refresh loop samples only while the panel is visible, and a click acts on release only over
 * the target it was pressed on.
 */
#include "menubar/MenuBarWidgetView.h"

#include "foundation/ByteFormatter.h"
#include "foundation/MainThread.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "menubar/MonitorRefreshLoop.h"
#include "startup/ProcessMonitorService.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolTip>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

namespace {

// Layout sizes in pixels; all are whole numbers, so with ceiled font heights every band starts on
// a whole pixel.
constexpr double kPadding = 12, kSectionSpacing = 12, kFigureSpacing = 5, kRowSpacing = 4, kBarHeight = 5;
constexpr double kLabelSpacing = 5, kCpuWidth = 36, kRowItemSpacing = 6, kQuitSize = 12, kGaugeMinimum = 2;
constexpr double kButtonHeight = 20, kButtonPadH = 10, kButtonRadius = 5, kPopupGap = 4;

QColor primary() { return SystemColors::opacity(Qt::white, 0.85); }
QColor secondary() { return SystemColors::opacity(Qt::white, 0.55); }
QColor tertiary() { return SystemColors::opacity(Qt::white, 0.25); }
QColor background() { return QColor(36, 36, 40); }

QFont labelFont() { return AppFonts::font(11, QFont::DemiBold); }
QFont valueFont() { return AppFonts::font(11, QFont::Medium); }
QFont noteFont() { return AppFonts::font(9); }
QFont headingFont() { return AppFonts::font(9, QFont::Bold); }
QFont loadingFont() { return AppFonts::font(10); }
QFont nameFont() { return AppFonts::font(11); }
QFont cpuFont() { return AppFonts::font(10, QFont::Medium); }
QFont buttonFont() { return AppFonts::font(11); }

// Rounded up so text bands never cut off descenders and the summed height stays integral.
double lineHeight(const QFont& f) { return std::ceil(QFontMetricsF(f).height()); }
double textWidth(const QFont& f, const QString& s) { return std::ceil(QFontMetricsF(f).horizontalAdvance(s)); }
double contentWidth() { return MenuBarWidgetView::kWidth - 2 * kPadding; }

double noteHeight()
{
    // The box is wide as the content and tall enough not to limit the result, so the note wraps
    // only against the width.
    const QRectF r = QFontMetricsF(noteFont()).boundingRect(QRectF(0, 0, contentWidth(), 1000),
                                                             Qt::TextWordWrap, MenuBarWidgetView::kLowDiskNote);
    return std::ceil(r.height());
}

}  // namespace

// Rectangles in widget coordinates. lowNote and loading stay null when their band is not laid out,
// and rows has one entry per shown row.
struct MenuBarWidgetView::Layout {
    QRectF diskRow, diskBar, lowNote, memoryRow, memoryBar, firstDivider, heading, loading;
    std::vector<QRectF> rows;
    QRectF secondDivider, open, refresh;
    double height = 0;

    // A square at the row's right edge, centred vertically; `i` must be below rows.size().
    QRectF quit(size_t i) const
    {
        const QRectF& r = rows[i];
        return QRectF(r.right() - kQuitSize, r.center().y() - kQuitSize / 2, kQuitSize, kQuitSize);
    }
};

MenuBarWidgetView::MenuBarWidgetView(ProcessMonitorService& monitor, std::function<void()> openMainWindow,
                                     AppQuitter quitter, QWidget* parent)
    : QWidget(parent), monitor_(monitor), openMainWindow_(std::move(openMainWindow)), quitter_(std::move(quitter)),
      loop_(new MonitorRefreshLoop(monitor, kRefreshInterval, this))
{
    // As a Qt popup the panel closes when a press lands outside it.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // A click on the tray icon while the panel is open only closes it; it must not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    // paintEvent fills every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    // The snapshot must exist before sizeHint(), whose height depends on the rows and the disk-low
    // note.
    shown_ = current();
    resize(sizeHint());
    connect(&monitor_, &ProcessMonitorService::changed, this, &MenuBarWidgetView::showFigures);
}

MenuBarWidgetView::~MenuBarWidgetView() = default;

// --- values -------------------------------------------------------------------------------------

QColor MenuBarWidgetView::memoryColor(double percent)
{
    // Strict comparisons: 86 is red, 85 orange, 70 green.
    if (percent > 85) return SystemColors::red();
    if (percent > 70) return SystemColors::orange();
    return SystemColors::green();
}

double MenuBarWidgetView::diskFraction(uint64_t freeBytes, uint64_t totalBytes)
{
    // A zero total gives an empty gauge instead of dividing by zero.
    if (totalBytes == 0) return 0;
    // Example: total 500 GB, free 100 GB gives 400 / 500 = 0.8. Free above total would be negative
    // and clamps to 0.
    const double used = static_cast<double>(totalBytes) - static_cast<double>(freeBytes);
    return std::clamp(used / static_cast<double>(totalBytes), 0.0, 1.0);
}

double MenuBarWidgetView::gaugeFillWidth(double width, double fraction)
{
    // Never narrower than 2 px, so a near-empty gauge still shows: width 276 at fraction 0.005
    // gives 1.38, drawn as 2.
    return std::max(kGaugeMinimum, width * std::clamp(fraction, 0.0, 1.0));
}

// Rounded to a whole percent: 12.6 shows as "13%".
QString MenuBarWidgetView::cpuText(double percent) { return QString::asprintf("%.0f%%", percent); }

QColor MenuBarWidgetView::cpuColor(double percent) { return percent > 50 ? SystemColors::orange() : secondary(); }

QString MenuBarWidgetView::memoryText(std::optional<double> percent)
{
    // The suffix's own blank follows the dash: "— used".
    if (!percent) return kUnknownPercent + kUsedSuffix.mid(1);
    // Truncated, not rounded, after clamping: 85.9 shows 85 and 120 shows 100. NaN or an infinity
    // shows 0.
    const double whole = std::isfinite(*percent) ? std::trunc(std::clamp(*percent, 0.0, 100.0)) : 0.0;
    return QString::number(static_cast<int>(whole)) + kUsedSuffix;
}

MenuBarWidgetView::Shown MenuBarWidgetView::current() const
{
    Shown s;
    s.freeText = ByteFormatter::format(monitor_.diskFreeBytes()) + kFreeSuffix;
    s.diskLow = monitor_.isDiskLow();
    s.diskFraction = diskFraction(monitor_.diskFreeBytes(), monitor_.diskTotalBytes());
    const std::optional<double> memory = monitor_.memoryUsedPercent();
    s.memoryText = memoryText(memory);
    // No figure gives an empty bar. A figure above 100 is left as is here, since the gauge clamps
    // the fraction.
    s.memoryFraction = memory.value_or(0) / 100.0;
    // Without a figure the bar claims no band.
    s.memoryColor = memory ? memoryColor(*memory) : secondary();
    for (const auto& p : monitor_.topProcesses())
        s.rows.push_back(Row{p.pid, p.name, cpuText(p.cpuPercent), cpuColor(p.cpuPercent)});
    return s;
}

void MenuBarWidgetView::showFigures()
{
    Shown next = current();
    // An unchanged snapshot costs nothing: no resize, no repaint and no lookups.
    if (next == shown_) return;
    // The panel height depends only on the row count, the low-disk note and whether the loading
    // line replaces the rows.
    const bool resized = next.rows.size() != shown_.rows.size() || next.diskLow != shown_.diskLow ||
                         next.rows.empty() != shown_.rows.empty();
    shown_ = std::move(next);
    if (resized) {
        resize(sizeHint());
        // Re-placed so a taller or shorter panel stays anchored to the icon and on screen.
        if (isVisible()) place();
    }
    update();
    // New rows shown while the panel is open get their quit lookups now.
    if (isVisible()) findQuittable();
}

QColor MenuBarWidgetView::freeColor() const { return shown_.diskLow ? SystemColors::red() : secondary(); }

double MenuBarWidgetView::diskBarFillWidth() const { return gaugeFillWidth(layout().diskBar.width(), shown_.diskFraction); }

// --- quit buttons -------------------------------------------------------------------------------

bool MenuBarWidgetView::hasQuitButton(size_t row) const
{
    // An out-of-range row, or one still being looked up, shows no button.
    if (row >= shown_.rows.size()) return false;
    // Keying by pid and name keeps a reused pid now running another program from inheriting an old
    // answer.
    const auto it = quittable_.find({shown_.rows[row].pid, shown_.rows[row].name});
    return it != quittable_.end() && it->second;
}

void MenuBarWidgetView::findQuittable()
{
    std::vector<std::pair<int32_t, QString>> wanted;
    for (const Row& r : shown_.rows) {
        const std::pair<int32_t, QString> key{r.pid, r.name};
        // Keys already answered or already in flight are skipped, so each row is asked at most
        // once per opening.
        if (!quittable_.count(key) && !lookingUp_.count(key)) wanted.push_back(key);
    }
    if (wanted.empty()) return;
    lookingUp_.insert(wanted.begin(), wanted.end());
    // The lookups read /proc, the desktop entries and the window list: off the main thread.
    const uint64_t round = lookupRound_;
    // The worker gets its own copy of the quitter rather than reaching into the widget.
    const AppQuitter quitter = quitter_;
    MainThread::offMain(
        *QThreadPool::globalInstance(), this,
        [quitter, wanted] {
            std::vector<pid_t> pids;
            for (const auto& [pid, name] : wanted) pids.push_back(pid);
            return quitter.canQuit(pids);
        },
        [this, round, wanted](const std::vector<bool>& answers) {
            // A stale round's keys were already cleared by hideEvent, so nothing here needs
            // undoing.
            if (lookupRound_ != round) return;
            bool any = false;
            for (size_t i = 0; i < wanted.size(); ++i) {
                lookingUp_.erase(wanted[i]);
                // canQuit returns one answer per pid in order, so answers[i] belongs to wanted[i].
                quittable_[wanted[i]] = answers[i];
                any = any || answers[i];
            }
            // Only a newly shown button changes the picture; all-false answers need no repaint.
            if (any) update();
        });
}

// --- layout -------------------------------------------------------------------------------------

MenuBarWidgetView::Layout MenuBarWidgetView::layout() const
{
    // take() hands out a full-width band at y and moves y below it; the spacing between bands is
    // added to y separately.
    Layout l;
    const double x = kPadding, w = contentWidth();
    double y = kPadding;
    auto take = [&](double h) {
        const QRectF r(x, y, w, h);
        y += h;
        return r;
    };

    // The row holds a label and a value in different fonts, so it takes the taller line.
    l.diskRow = take(std::max(lineHeight(labelFont()), lineHeight(valueFont())));
    y += kFigureSpacing;
    l.diskBar = take(kBarHeight);
    // The note band exists only while the disk is low, which is why diskLow is one of showFigures'
    // resize triggers.
    if (shown_.diskLow) {
        y += kFigureSpacing;
        l.lowNote = take(noteHeight());
    }
    y += kSectionSpacing;
    l.memoryRow = take(std::max(lineHeight(labelFont()), lineHeight(valueFont())));
    y += kFigureSpacing;
    l.memoryBar = take(kBarHeight);
    y += kSectionSpacing;
    l.firstDivider = take(1);
    y += kSectionSpacing;
    l.heading = take(lineHeight(headingFont()));
    // With no rows yet, a single loading line stands in for the list.
    if (shown_.rows.empty()) {
        y += kRowSpacing;
        l.loading = take(lineHeight(loadingFont()));
    }
    for (size_t i = 0; i < shown_.rows.size(); ++i) {
        y += kRowSpacing;
        // Each row is at least as tall as the quit button it may carry.
        l.rows.push_back(take(std::max({lineHeight(nameFont()), lineHeight(cpuFont()), kQuitSize})));
    }
    y += kSectionSpacing;
    l.secondDivider = take(1);
    y += kSectionSpacing;
    // Open hugs the left edge and Refresh the right, both on one line sized to their titles.
    const double openWidth = textWidth(buttonFont(), kOpenTitle) + 2 * kButtonPadH;
    const double refreshWidth = textWidth(buttonFont(), kRefreshTitle) + 2 * kButtonPadH;
    l.open = QRectF(x, y, openWidth, kButtonHeight);
    l.refresh = QRectF(x + w - refreshWidth, y, refreshWidth, kButtonHeight);
    y += kButtonHeight + kPadding;
    // Rounded up because sizeHint() needs a whole number of pixels.
    l.height = std::ceil(y);
    return l;
}

QSize MenuBarWidgetView::sizeHint() const { return QSize(kWidth, int(layout().height)); }

QRect MenuBarWidgetView::quitButtonRect(size_t row) const
{
    const Layout l = layout();
    // A row index beyond the layout yields a null rectangle.
    return row < l.rows.size() ? l.quit(row).toAlignedRect() : QRect();
}
QRect MenuBarWidgetView::openButtonRect() const { return layout().open.toAlignedRect(); }
QRect MenuBarWidgetView::refreshButtonRect() const { return layout().refresh.toAlignedRect(); }

// --- placement ----------------------------------------------------------------------------------

QPoint MenuBarWidgetView::placement(const QRect& anchor, const QSize& size, const QRect& available)
{
    // Centred under the anchor. QRect::bottom() is inclusive, hence the +1 before the gap.
    int x = anchor.left() + anchor.width() / 2 - size.width() / 2;
    int y = anchor.bottom() + 1 + int(kPopupGap);
    // When the panel would run past the bottom it goes above the anchor, but only if it fits
    // there; otherwise it stays below and the clamp pulls it up.
    if (y + size.height() - 1 > available.bottom()) {
        const int above = anchor.top() - int(kPopupGap) - size.height();
        if (above >= available.top()) y = above;
    }
    // The max() keeps the upper bound from falling below the lower one when the panel is wider
    // than the screen, pinning it to the left edge. Example: right edge 1919, width 300, anchor
    // left 1890 width 20 gives x = 1750, clamped to 1920 - 300 = 1620.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

void MenuBarWidgetView::popUp(const QRect& anchor)
{
    anchor_ = anchor;
    resize(sizeHint());
    place();
    show();
    raise();
    activateWindow();
}

void MenuBarWidgetView::place()
{
    QScreen* screen = QGuiApplication::screenAt(anchor_.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, an area starting at the anchor's centre lets placement() put the
    // panel there.
    const QRect available = screen ? screen->availableGeometry() : QRect(anchor_.center(), QSize(kWidth, height()));
    move(placement(anchor_, size(), available));
}

// --- events -------------------------------------------------------------------------------------

void MenuBarWidgetView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The snapshot is taken afresh because figures may have changed while the panel was hidden and
    // not repainting.
    shown_ = current();
    resize(sizeHint());
    loop_->start();
    findQuittable();
}

void MenuBarWidgetView::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // No sampling while hidden; showEvent starts the loop again.
    loop_->stop();
    // Windows come and go: what is quittable is asked again the next time the panel opens.
    quittable_.clear();
    lookingUp_.clear();
    ++lookupRound_;
    // A press left pending when the panel closed must not turn into an action at the next release.
    pressed_ = {Target::none, 0};
}

void MenuBarWidgetView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    update();
}

std::pair<MenuBarWidgetView::Target, size_t> MenuBarWidgetView::targetAt(const QPoint& pos) const
{
    const Layout l = layout();
    // Open and Refresh are checked first; a row's quit square counts only when that row has a
    // button.
    if (l.open.contains(pos)) return {Target::open, 0};
    if (l.refresh.contains(pos)) return {Target::refresh, 0};
    for (size_t i = 0; i < l.rows.size(); ++i)
        if (hasQuitButton(i) && l.quit(i).contains(pos)) return {Target::quit, i};
    return {Target::none, 0};
}

void MenuBarWidgetView::mousePressEvent(QMouseEvent* e)
{
    // A popup also receives presses outside itself; the base handler closes it.
    if (!rect().contains(e->position().toPoint())) {
        QWidget::mousePressEvent(e);  // outside: the popup closes
        return;
    }
    // Only the left button arms a target; other buttons just clear the pressed state.
    pressed_ = e->button() == Qt::LeftButton ? targetAt(e->position().toPoint()) : std::pair{Target::none, size_t(0)};
    update();
}

void MenuBarWidgetView::mouseReleaseEvent(QMouseEvent* e)
{
    const auto pressed = pressed_;
    pressed_ = {Target::none, 0};
    update();
    // Acts only when the release lands on the target the press did: pressing row 2's quit button
    // and releasing over row 3's does nothing.
    if (pressed.first == Target::none || targetAt(e->position().toPoint()) != pressed) return;
    switch (pressed.first) {
    case Target::open:
        // The panel hides before the main window is opened.
        hide();
        if (openMainWindow_) openMainWindow_();
        break;
    // The new figures arrive through the changed signal and showFigures().
    case Target::refresh: monitor_.refresh(); break;
    case Target::quit: {
        // targetAt() has just confirmed a quit button at this index, so it is within the current
        // rows. The row is copied by value for the worker.
        const Row row = shown_.rows[pressed.second];
        // The request is made on what the process is at this moment, off the main thread; the row
        // goes away with a later refresh once the application has ended.
        const AppQuitter quitter = quitter_;
        (void)QtConcurrent::run([quitter, row] { quitter.quit(row.pid, row.name); });
        break;
    }
    case Target::none: break;
    }
}

bool MenuBarWidgetView::event(QEvent* e)
{
    // Tooltips appear only over quit buttons; anywhere else any tooltip is hidden, and the event
    // is consumed in both cases.
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const auto [target, row] = targetAt(help->pos());
        if (target == Target::quit) {
            // The process name is outside text: shown as plain text, whatever it holds.
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(kQuitPrefix + shown_.rows[row].name), this,
                               quitButtonRect(row));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(e);
}

// --- painting -----------------------------------------------------------------------------------

namespace {

void drawText(QPainter& p, const QRectF& r, const QFont& f, const QColor& c, const QString& text, int flags)
{
    p.setFont(f);
    p.setPen(c);
    // Always a single line, whatever flags the caller passes.
    p.drawText(r, flags | Qt::TextSingleLine, text);
}

// A symbol and a title, as a label shows them, at the leading edge of `row`.
void drawLabel(QPainter& p, const QRectF& row, const QString& symbol, const QString& title)
{
    // The symbol is centred half its width in from the row's left edge, and the title starts after
    // the symbol and the label spacing.
    const double s = Symbols::size(11).width();
    Symbols::paint(p, QPointF(row.left() + s / 2, row.center().y()), symbol, 11, primary());
    drawText(p, row.adjusted(s + kLabelSpacing, 0, 0, 0), labelFont(), primary(), title, Qt::AlignLeft | Qt::AlignVCenter);
}

void drawGauge(QPainter& p, const QRectF& bar, double fraction, const QColor& color)
{
    // A faint full-width track is drawn first, then the coloured fill over it at gaugeFillWidth().
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(Qt::white, 0.08));
    p.drawPath(Shapes::capsule(bar));
    QRectF fill = bar;
    fill.setWidth(MenuBarWidgetView::gaugeFillWidth(bar.width(), fraction));
    p.setBrush(SystemColors::opacity(color, 0.75));
    p.drawPath(Shapes::capsule(fill));
}

void drawDivider(QPainter& p, const QRectF& r) { p.fillRect(r, SystemColors::opacity(Qt::white, 0.1)); }

void drawButton(QPainter& p, const QRectF& r, const QString& title, bool pressed)
{
    p.setPen(Qt::NoPen);
    // A pressed button is drawn brighter.
    p.setBrush(SystemColors::opacity(Qt::white, pressed ? 0.24 : 0.14));
    p.drawPath(Shapes::continuousRoundedRect(r, kButtonRadius));
    drawText(p, r, buttonFont(), primary(), title, Qt::AlignCenter);
}

}  // namespace

void MenuBarWidgetView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fills every pixel, as WA_OpaquePaintEvent requires.
    p.fillRect(rect(), background());
    p.setPen(SystemColors::opacity(Qt::white, 0.12));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel border on whole pixels with antialiasing on.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    const Layout l = layout();
    // The disk gauge turns red while the disk is low.
    const QColor diskColor = shown_.diskLow ? SystemColors::red() : SystemColors::blue();
    drawLabel(p, l.diskRow, QStringLiteral("internaldrive.fill"), kDiskTitle);
    drawText(p, l.diskRow, valueFont(), freeColor(), shown_.freeText, Qt::AlignRight | Qt::AlignVCenter);
    drawGauge(p, l.diskBar, shown_.diskFraction, diskColor);
    if (shown_.diskLow) {
        p.setFont(noteFont());
        p.setPen(SystemColors::opacity(SystemColors::red(), 0.9));
        p.drawText(l.lowNote, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, kLowDiskNote);
    }

    drawLabel(p, l.memoryRow, QStringLiteral("memorychip.fill"), kMemoryTitle);
    drawText(p, l.memoryRow, valueFont(), secondary(), shown_.memoryText, Qt::AlignRight | Qt::AlignVCenter);
    drawGauge(p, l.memoryBar, shown_.memoryFraction, shown_.memoryColor);
    drawDivider(p, l.firstDivider);

    drawText(p, l.heading, headingFont(), tertiary(), kProcessesHeading, Qt::AlignLeft | Qt::AlignVCenter);
    if (shown_.rows.empty()) drawText(p, l.loading, loadingFont(), secondary(), kLoading, Qt::AlignLeft | Qt::AlignVCenter);
    for (size_t i = 0; i < shown_.rows.size(); ++i) {
        const Row& row = shown_.rows[i];
        const QRectF& r = l.rows[i];
        const QRectF quit = l.quit(i);
        // The CPU column sits at a fixed width left of the quit slot, and the name takes the rest.
        // The slot is reserved even without a button, so columns do not shift when lookup answers
        // arrive.
        const QRectF cpu(quit.left() - kRowItemSpacing - kCpuWidth, r.top(), kCpuWidth, r.height());
        const QRectF name(r.left(), r.top(), cpu.left() - kRowItemSpacing - r.left(), r.height());
        p.setFont(nameFont());
        // Names too long for their column end in an ellipsis.
        const QString elided = QFontMetricsF(nameFont()).elidedText(row.name, Qt::ElideRight, name.width());
        drawText(p, name, nameFont(), primary(), elided, Qt::AlignLeft | Qt::AlignVCenter);
        drawText(p, cpu, cpuFont(), row.cpuColor, row.cpu, Qt::AlignRight | Qt::AlignVCenter);
        if (hasQuitButton(i)) {
            // Only the quit button of the row currently pressed is drawn in the brighter shade.
            const bool down = pressed_.first == Target::quit && pressed_.second == i;
            Symbols::paint(p, quit.center(), QStringLiteral("xmark.circle.fill"), 10,
                           down ? secondary() : tertiary());
        }
    }
    drawDivider(p, l.secondDivider);
    drawButton(p, l.open, kOpenTitle, pressed_.first == Target::open);
    drawButton(p, l.refresh, kRefreshTitle, pressed_.first == Target::refresh);
}
