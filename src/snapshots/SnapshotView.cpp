/*
 * Runs the snapshots screen: a stacked layout holding list, loading, empty and error pages, with
 * the success note below it. Three fields decide what shows: isLoading_, errorMessage_ and
 * snapshots_. Each handler changes them and then calls refresh(), which writes the subtitle and
 * error text, rebuilds the row list when rowsStale_ is set and picks the page through stateFor.
 * Listing and single deletions use the SnapshotService reference asynchronously with this view as
 * context; delete-all runs its deletions one after another against qApp and reports only if the
 * view still exists.
 */
#include "snapshots/SnapshotView.h"

#include "foundation/Clock.h"
#include "foundation/ColorPalette.h"
#include "foundation/DateFormats.h"
#include "foundation/StepSequence.h"
#include "kit/PaintedView.h"
#include "kit/AppFonts.h"
#include "kit/PaintedButton.h"
#include "kit/PlainLabel.h"
#include "kit/ShapeShadowEffect.h"
#include "kit/Shapes.h"
#include "kit/SpinnerView.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"
#include "snapshots/SnapshotDeleteAllConfirm.h"
#include "snapshots/SnapshotDeleteConfirm.h"
#include "snapshots/SnapshotRow.h"
#include "snapshots/SnapshotRowList.h"
#include "snapshots/SnapshotStatusLine.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Dark fill painted behind every page by paintEvent.
QColor background() { return QColor::fromRgbF(0.06f, 0.06f, 0.1f); }


// The colour at the centre fades to fully transparent at radius; it is used under the empty and
// error emblems.
QRadialGradient glow(const QPointF& center, double radius, const QColor& color)
{
    QRadialGradient g(center, radius);
    g.setColorAt(0, color);
    g.setColorAt(1, Qt::transparent);
    return g;
}

// A symbol filled with a gradient running from the top to the bottom of its square.
void paintGradientSymbol(QPainter& p, const QPointF& center, const QString& name, double pointSize, const QColor& top,
                         const QColor& bottom)
{
    // Rendered offscreen in device pixels, so at ratio 2 a symbol gets twice the pixels per side
    // and stays sharp when drawn back at logical size.
    const double ratio = p.device()->devicePixelRatioF();
    const QSizeF size = Symbols::size(pointSize);
    QImage image(QSize(std::ceil(size.width() * ratio), std::ceil(size.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(ip, QPointF(size.width() / 2, size.height() / 2), name, pointSize, Qt::white);
        // SourceIn keeps only the pixels the white symbol covered and takes their colour from the
        // gradient, so the gradient shows through the symbol's shape alone.
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        ip.fillRect(QRectF(QPointF(), size), g);
    }
    p.drawImage(QRectF(center - QPointF(size.width() / 2, size.height() / 2), size), image);
}

// The width a row of a symbol and a text takes, with their gap.
double labelWidth(double symbolPointSize, double gap, const QString& text, const QFont& font)
{
    return Symbols::size(symbolPointSize).width() + gap + QFontMetricsF(font).horizontalAdvance(text);
}

// Paints a symbol and a text side by side, centred in `r`.
void paintLabel(QPainter& p, const QRectF& r, const QString& symbol, double symbolPointSize, double gap,
                const QString& text, const QFont& font, const QColor& color)
{
    const double symbolWidth = Symbols::size(symbolPointSize).width();
    // Starts half the combined width left of centre: a 14-wide symbol, gap 5 and 80 of text give
    // 99, so drawing starts 49.5 left of centre.
    double x = r.center().x() - labelWidth(symbolPointSize, gap, text, font) / 2;
    Symbols::paint(p, QPointF(x + symbolWidth / 2, r.center().y()), symbol, symbolPointSize, color);
    x += symbolWidth + gap;
    p.setFont(font);
    p.setPen(color);
    // The text box runs on to r's right edge, so r alone gives the vertical centring and the text
    // is not clipped by a tight width.
    p.drawText(QRectF(x, r.top(), r.right() - x + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

QSize labelButtonSize(double symbolPointSize, double gap, const QString& text, const QFont& font, double padH, double padV)
{
    // Width is the label plus both side paddings and height is the taller of symbol and font plus
    // both vertical paddings, each rounded up, so paintLabel's centred content keeps its padding.
    const double h = std::max(Symbols::size(symbolPointSize).height(), QFontMetricsF(font).height()) + 2 * padV;
    return {static_cast<int>(std::ceil(labelWidth(symbolPointSize, gap, text, font) + 2 * padH)), static_cast<int>(std::ceil(h))};
}

void dimWhenPressed(QPainter& p, PaintedButton::State state)
{
    // Multiplying keeps any opacity already set on the painter and dims it by 30%.
    if (state.pressed) p.setOpacity(p.opacity() * 0.7);
}

QVBoxLayout* centredColumn(QWidget* owner, int spacing)
{
    auto* column = new QVBoxLayout(owner);
    // No vertical margins: each page adds stretches above and below to centre its content.
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(spacing);
    return column;
}
}  // namespace

SnapshotView::SnapshotView(SnapshotService& service, QWidget* parent) : QWidget(parent), service_(service)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* stateHost = new QWidget;
    states_ = new QStackedLayout(stateHost);
    // All four pages are built before refresh() at the end of the constructor, because refresh
    // writes to subtitle_, errorText_ and list_, which the pages create.
    listState_ = buildListState();
    loadingState_ = buildLoadingState();
    emptyState_ = buildEmptyState();
    errorState_ = buildErrorState();
    // Order in the stack does not matter: refresh selects pages by widget, not by index.
    for (QWidget* w : {listState_, loadingState_, emptyState_, errorState_}) states_->addWidget(w);
    column->addWidget(stateHost, 1);
    // The status line lives outside every page, so a note stays visible across page changes.
    status_ = new SnapshotStatusLine;
    column->addWidget(status_);
    refresh();
}

SnapshotView::~SnapshotView() = default;

QString SnapshotView::subtitle(size_t count)
{
    // 1 gives "1 local snapshot found"; 0 and 3 take the plural.
    return QStringLiteral("%1 local snapshot%2 found").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString SnapshotView::ageString(Date date, Date now)
{
    // Whole hours truncated toward zero: 90 minutes give "1h ago", 30 hours "1 day ago", and 50
    // hours 50 / 24 ≈ 2.08, cast to "2 days ago". A future date or a non-number fails hours >= 1
    // and reads "< 1h ago".
    const double hours = std::trunc(date.secondsUntil(now) / 3600.0);
    if (!(hours >= 1)) return QStringLiteral("< 1h ago");
    if (hours < 24) return QStringLiteral("%1h ago").arg(static_cast<int64_t>(hours));
    if (hours < 48) return QStringLiteral("1 day ago");
    return QStringLiteral("%1 days ago").arg(static_cast<int64_t>(hours / 24));
}

QString SnapshotView::deletedText(const SnapshotInfo& snapshot)
{
    return QStringLiteral("Snapshot from %1 deleted").arg(DateFormats::mediumDateShortTime(snapshot.date, QLocale::system()));
}

QString SnapshotView::purgeFailureText(int failures)
{
    return QStringLiteral("Couldn't delete %1 snapshot%2 — they may need Full Disk Access")
        .arg(failures)
        .arg(failures == 1 ? QString() : QStringLiteral("s"));
}

SnapshotView::State SnapshotView::stateFor(bool isLoading, bool hasError, bool isEmpty)
{
    // Loading outranks error and error outranks the list, so a failed reload hides snapshots still
    // held in snapshots_.
    if (isLoading) return State::loading;
    if (hasError) return State::error;
    return isEmpty ? State::empty : State::list;
}

// Only rows built so far; rows never scrolled into view are left out.
std::vector<SnapshotRow*> SnapshotView::rows() const { return list_->builtRows(); }

SnapshotView::State SnapshotView::state() const
{
    return stateFor(isLoading_, errorMessage_.has_value(), snapshots_.empty());
}

QString SnapshotView::shownSubtitle() const { return subtitle_->text(); }

QWidget* SnapshotView::statusLine() const { return status_; }

QWidget* SnapshotView::buildListState()
{
    auto* state = new QWidget;
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new PaintedView(QSize(0, 0), [](QPainter& p, const QRectF& r) { p.fillRect(r, ColorPalette::surface()); });
    header->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    row->addWidget(new PaintedView(QSize(36, 36), [](QPainter& p, const QRectF& r) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, SystemColors::opacity(ColorPalette::accent(), 0.2));
        g.setColorAt(1, SystemColors::opacity(SystemColors::purple(), 0.1));
        p.fillPath(Shapes::continuousRoundedRect(r, 10), g);
        Symbols::paint(p, r.center(), QStringLiteral("camera.on.rectangle.fill"), 16, ColorPalette::accent());
    }));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plainLabel(kTitle, AppFonts::font(15, QFont::Bold), ColorPalette::primaryText()));
    // Kept so refresh can write the count; the title above is fixed.
    subtitle_ = plainLabel(QString(), AppFonts::font(11), ColorPalette::subtleText());
    titles->addWidget(subtitle_);
    row->addLayout(titles);
    row->addStretch(1);
    refresh_ = new PaintedButton(
        QSize(30, 30),
        [](QPainter& p, const QRectF& r, PaintedButton::State s) {
            dimWhenPressed(p, s);
            p.setPen(Qt::NoPen);
            p.setBrush(SystemColors::opacity(ColorPalette::accent(), 0.1));
            p.drawEllipse(r);
            Symbols::paint(p, r.center(), QStringLiteral("arrow.clockwise"), 12, ColorPalette::accent());
        },
        [this] { loadSnapshots(); });
    refresh_->setToolTip(kRefreshTooltip);
    row->addWidget(refresh_);
    const QFont purgeFont = AppFonts::font(11, QFont::DemiBold);
    purgeAll_ = new PaintedButton(
        labelButtonSize(10, 5, kPurgeAllLabel, purgeFont, 14, 7),
        [purgeFont](QPainter& p, const QRectF& r, PaintedButton::State s) {
            dimWhenPressed(p, s);
            const QColor danger = ColorPalette::danger();
            p.fillPath(Shapes::continuousRoundedRect(r, 8), SystemColors::opacity(danger, 0.1));
            p.setPen(QPen(SystemColors::opacity(danger, 0.2), 1));
            p.setBrush(Qt::NoBrush);
            // Inset by strokeRect with a radius half a pixel smaller, so the 1-pixel outline sits
            // inside the filled shape.
            p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), 7.5));
            paintLabel(p, r, QStringLiteral("trash"), 10, 5, kPurgeAllLabel, purgeFont, danger);
        },
        [this] { askToPurgeAll(); });
    row->addWidget(purgeAll_);
    column->addWidget(header);

    auto* divider = new PaintedView(QSize(0, 1), [](QPainter& p, const QRectF& r) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, SystemColors::opacity(ColorPalette::accent(), 0.4));
        g.setColorAt(0.5, SystemColors::opacity(SystemColors::purple(), 0.2));
        g.setColorAt(1, Qt::transparent);
        p.fillRect(r, g);
    });
    divider->setFixedHeight(1);
    column->addWidget(divider);

    // SnapshotRowList calls this builder lazily, once for each row as it first comes into view.
    list_ = new SnapshotRowList([this](const SnapshotInfo& snapshot, QWidget* parent) {
        // The age is that of the moment the row comes into view.
        auto* row = new SnapshotRow(snapshot, Clock::shared().now(),
                                    {[this, snapshot](bool entered) { setHovered(snapshot, entered); },
                                     [this, snapshot] { askToDelete(snapshot); }},
                                    parent);
        // Both callbacks hold their own copy of the snapshot. A row built while the remembered
        // hover matches its id starts lit, so lazily built rows agree with setHovered.
        row->setLit(hovered_ == snapshot.id);
        return row;
    });
    column->addWidget(list_, 1);
    return state;
}

QWidget* SnapshotView::buildLoadingState()
{
    auto* state = new QWidget;
    QVBoxLayout* column = centredColumn(state, 20);
    column->addStretch(1);
    auto* emblem = new PaintedView(QSize(100, 100), [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(SystemColors::opacity(ColorPalette::accent(), 0.06));
        p.drawEllipse(r.center(), 40, 40);
        p.setBrush(SystemColors::opacity(ColorPalette::accent(), 0.03));
        p.drawEllipse(r.center(), 50, 50);
    });
    // The spinner is a child of the 100-pixel emblem, not of the layout, and is centred in it by
    // hand from its size hint.
    auto* spinner = new SpinnerView(Spinner::ControlSize::Large, ColorPalette::accent(), emblem);
    const QSize side = spinner->sizeHint();
    spinner->setGeometry((100 - side.width()) / 2, (100 - side.height()) / 2, side.width(), side.height());
    column->addWidget(emblem, 0, Qt::AlignHCenter);
    for (const auto& [text, font, color] :
         {std::tuple{kLoadingTitle, AppFonts::font(14, QFont::Medium), ColorPalette::secondaryText()},
          std::tuple{kLoadingCaption, AppFonts::font(12), ColorPalette::subtleText()}}) {
        auto* label = new TextBlock(text, font, color);
        label->setCentered(true);
        column->addWidget(label);
    }
    column->addStretch(1);
    return state;
}

QWidget* SnapshotView::buildEmptyState()
{
    auto* state = new QWidget;
    QVBoxLayout* column = centredColumn(state, 20);
    column->addStretch(1);
    column->addWidget(new PaintedView(QSize(120, 120),
                                 [](QPainter& p, const QRectF& r) {
                                     p.setPen(Qt::NoPen);
                                     p.setBrush(glow(r.center(), 60, SystemColors::opacity(SystemColors::cyan(), 0.15)));
                                     p.drawEllipse(r);
                                     paintGradientSymbol(p, r.center(), QStringLiteral("camera.on.rectangle.fill"), 48,
                                                         SystemColors::cyan(),
                                                         SystemColors::opacity(SystemColors::blue(), 0.7));
                                 }),
                      0, Qt::AlignHCenter);
    auto* title = new TextBlock(kEmptyTitle, AppFonts::font(20, QFont::DemiBold), ColorPalette::primaryText());
    title->setCentered(true);
    column->addWidget(title);
    const QFont messageFont = AppFonts::font(13);
    const QFontMetricsF fm(messageFont);
    const QStringList lines = kEmptyMessage.split(u'\n');
    // Height for n lines with a 4-pixel gap between them, matching the painter below; two lines of
    // 16 give ceil(2 × 16 + 4) = 36. A changed gap must be changed in both places.
    column->addWidget(new PaintedView(QSize(0, static_cast<int>(std::ceil(lines.size() * fm.height() + 4 * (lines.size() - 1)))),
                                 [messageFont, lines](QPainter& p, const QRectF& r) {
                                     const QFontMetricsF m(messageFont);
                                     p.setFont(messageFont);
                                     p.setPen(ColorPalette::subtleText());
                                     double y = r.top();
                                     for (const QString& line : lines) {
                                         // Each line is centred on its own from its measured
                                         // width.
                                         p.drawText(QPointF(r.center().x() - m.horizontalAdvance(line) / 2, y + m.ascent()), line);
                                         y += m.height() + 4;
                                     }
                                 }));
    const QFont buttonFont = AppFonts::font(14, QFont::DemiBold);
    checkAgain_ = new PaintedButton(
        labelButtonSize(14, 8, kCheckAgainLabel, buttonFont, 24, 12),
        [buttonFont](QPainter& p, const QRectF& r, PaintedButton::State s) {
            dimWhenPressed(p, s);
            QLinearGradient g(r.topLeft(), r.topRight());
            g.setColorAt(0, SystemColors::cyan());
            g.setColorAt(1, SystemColors::opacity(SystemColors::blue(), 0.7));
            p.fillPath(Shapes::continuousRoundedRect(r, 10), g);
            paintLabel(p, r, QStringLiteral("arrow.clockwise"), 14, 8, kCheckAgainLabel, buttonFont, Qt::white);
        },
        [this] { loadSnapshots(); });
    // The shadow follows the same 10-radius rounded shape the button fills, taken from the
    // button's rect each time the effect asks.
    auto* shadow = new ShapeShadowEffect([button = checkAgain_] {
        return Shapes::continuousRoundedRect(QRectF(button->rect()), 10);
    });
    shadow->setShadow(SystemColors::opacity(SystemColors::cyan(), 0.3), 8, QPointF(0, 4));
    checkAgain_->setGraphicsEffect(shadow);
    column->addWidget(checkAgain_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return state;
}

QWidget* SnapshotView::buildErrorState()
{
    auto* state = new QWidget;
    QVBoxLayout* column = centredColumn(state, 20);
    column->addStretch(1);
    column->addWidget(new PaintedView(QSize(100, 100),
                                 [](QPainter& p, const QRectF& r) {
                                     const QColor warning = ColorPalette::warning();
                                     p.setPen(Qt::NoPen);
                                     p.setBrush(glow(r.center(), 50, SystemColors::opacity(warning, 0.08)));
                                     p.drawEllipse(r);
                                     const QRectF inner(r.center() - QPointF(32, 32), QSizeF(64, 64));
                                     p.setBrush(SystemColors::opacity(warning, 0.06));
                                     p.drawEllipse(inner);
                                     p.setPen(QPen(SystemColors::opacity(warning, 0.15), 1));
                                     p.setBrush(Qt::NoBrush);
                                     p.drawEllipse(Shapes::strokeRect(inner, 1));
                                     Symbols::paint(p, r.center(), QStringLiteral("exclamationmark.triangle.fill"), 26,
                                                    SystemColors::opacity(warning, 0.8));
                                 }),
                      0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto* title = new TextBlock(kErrorTitle, AppFonts::font(16, QFont::Bold), ColorPalette::primaryText());
    title->setCentered(true);
    texts->addWidget(title);
    errorText_ = new TextBlock(QString(), AppFonts::font(12), ColorPalette::subtleText());
    errorText_->setCentered(true);
    // Capped at 320 wide; refresh fills it whenever errorMessage_ is set.
    errorText_->setMaximumWidth(320);
    texts->addWidget(errorText_, 0, Qt::AlignHCenter);
    column->addLayout(texts);
    const QFont retryFont = AppFonts::font(13, QFont::DemiBold);
    retry_ = new PaintedButton(
        labelButtonSize(12, 6, kRetryLabel, retryFont, 24, 10),
        [retryFont](QPainter& p, const QRectF& r, PaintedButton::State s) {
            dimWhenPressed(p, s);
            const QColor accent = ColorPalette::accent();
            p.fillPath(Shapes::continuousRoundedRect(r, 10), SystemColors::opacity(accent, 0.1));
            p.setPen(QPen(SystemColors::opacity(accent, 0.2), 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), 9.5));
            paintLabel(p, r, QStringLiteral("arrow.clockwise"), 12, 6, kRetryLabel, retryFont, accent);
        },
        [this] { loadSnapshots(); });
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return state;
}

void SnapshotView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), background()); }

void SnapshotView::showEvent(QShowEvent* event)
{
    // Every showing of the module lists anew; a window coming back from the dock does not.
    if (!event->spontaneous()) loadSnapshots();
}

void SnapshotView::refresh()
{
    // The subtitle always follows snapshots_.size(), even while loading or in error.
    subtitle_->setText(subtitle(snapshots_.size()));
    // Written only when there is an error; old text stays otherwise, on a page that is then not
    // shown.
    if (errorMessage_) errorText_->setText(*errorMessage_);
    // Rebuilds only after snapshots_ changed, so the refresh made when loading starts keeps the
    // built rows.
    if (rowsStale_) rebuildRows();
    // Defaults to the list page; the switch swaps it for the other three states.
    QWidget* shown = listState_;
    switch (state()) {
    case State::loading: shown = loadingState_; break;
    case State::error: shown = errorState_; break;
    case State::empty: shown = emptyState_; break;
    case State::list: break;
    }
    states_->setCurrentWidget(shown);
}

void SnapshotView::rebuildRows()
{
    // The flag is cleared first; setSnapshots takes a copy of snapshots_, drops every built row
    // and builds those in view.
    rowsStale_ = false;
    list_->setSnapshots(snapshots_);
}

void SnapshotView::setHovered(const SnapshotInfo& snapshot, bool entered)
{
    // Leaving clears the hover whichever row reports it; when one row's leave comes before the
    // next row's entry, the entered row ends lit.
    if (entered) hovered_ = snapshot.id;
    else hovered_.reset();
    // Every built row is matched against the one hovered id, so at most one is lit.
    for (SnapshotRow* row : list_->builtRows()) row->setLit(hovered_ == row->snapshot().id);
}

void SnapshotView::loadSnapshots(std::function<void()> done)
{
    // Showing loading at once and dropping any old error makes stateFor pick the loading page for
    // the whole wait.
    isLoading_ = true;
    errorMessage_.reset();
    refresh();
    service_.listSnapshots(this, [this, done = std::move(done)](const SnapshotService::Listing& listing) {
        // On error the previous snapshots_ and rowsStale_ stay as they were; the error page shows
        // instead.
        if (listing.error) {
            errorMessage_ = listing.error->description();
        } else {
            snapshots_ = listing.snapshots;
            rowsStale_ = true;
        }
        isLoading_ = false;
        refresh();
        // done runs after the page is updated, so delete-all can set its failure text after
        // loadSnapshots has cleared the error.
        if (done) done();
    });
}

void SnapshotView::showStatus(const QString& message)
{
    // Kept equal to what the line shows; set and cleared together with it.
    statusMessage_ = message;
    status_->setMessage(message);
    // Each note clears whatever note shows 3 s later.
    Clock::shared().schedule(kStatusSeconds, this, [this] {
        statusMessage_.reset();
        status_->setMessage(QString());
    });
}

void SnapshotView::deleteSnapshot(const SnapshotInfo& snapshot, std::function<void()> done)
{
    const std::optional<QString> stamp = SnapshotService::stampOf(snapshot.name);
    // A name with no fourth dotted part cannot be deleted; done still runs so a waiting caller
    // goes on.
    if (!stamp) {
        if (done) done();
        return;
    }
    service_.deleteSnapshot(stamp->toStdString(), this,
                            [this, snapshot, done = std::move(done)](std::shared_ptr<const ShellRunner::Error> error) {
                                if (error) {
                                    // Failure puts the view in the error state with the error's
                                    // description; snapshots_ is unchanged.
                                    errorMessage_ = error->description();
                                } else {
                                    // Removed by id, so only this listing's entry goes.
                                    std::erase_if(snapshots_, [&](const SnapshotInfo& s) { return s.id == snapshot.id; });
                                    rowsStale_ = true;
                                    showStatus(deletedText(snapshot));
                                }
                                // Cleared on both outcomes.
                                deletingSnapshot_.reset();
                                refresh();
                                if (done) done();
                            });
}

void SnapshotView::deleteAllSnapshots(std::function<void()> done)
{
    // The deletions go on when the screen goes away; only the report needs it.
    auto failures = std::make_shared<int>(0);
    std::vector<StepSequence::Step> steps;
    // Each step holds its own copy of the service and its stamp, nothing from the view.
    const SnapshotService service = service_;
    for (const SnapshotInfo& snapshot : snapshots_) {
        const std::optional<QString> stamp = SnapshotService::stampOf(snapshot.name);
        // A snapshot without a stamp gets no step and counts neither as deleted nor as failed.
        if (!stamp) continue;
        steps.push_back([service, stamp = stamp->toStdString(), failures](std::function<void()> next) {
            // Every outcome calls next, so one failure does not stop the rest; failures are
            // counted in the shared int.
            service.deleteSnapshot(stamp, qApp, [failures, next](std::shared_ptr<const ShellRunner::Error> error) {
                if (error) ++*failures;
                next();
            });
        });
    }
    // Runs after the last step; the QPointer drops the report if the view was destroyed in the
    // meantime.
    StepSequence::run(std::move(steps), [view = QPointer<SnapshotView>(this), failures, done = std::move(done)] {
        if (!view) return;
        // Relists first, then reports: zero failures give a success note; otherwise the failure
        // text, such as "Couldn't delete 2 snapshots …", replaces the error loadSnapshots just
        // cleared, and refresh shows the error page.
        view->loadSnapshots([view, failures, done] {
            if (!view) return;
            if (*failures == 0) view->showStatus(kAllPurged);
            else {
                view->errorMessage_ = purgeFailureText(*failures);
                view->refresh();
            }
            if (done) done();
        });
    });
}

void SnapshotView::askToDelete(const SnapshotInfo& snapshot)
{
    // Stored before the confirmation is built, since the confirmation is given deletingSnapshot_.
    deletingSnapshot_ = snapshot;
    // An open single-delete confirmation is dismissed before the new one replaces it.
    if (deleteConfirm_) deleteConfirm_->dismiss();
    deleteConfirm_ = new SnapshotDeleteConfirm(
        deletingSnapshot_, [this] { closeDeleteConfirm(); },
        [view = QPointer<SnapshotView>(this)](const SnapshotInfo& s) {
            // Through the QPointer, a confirmation that outlives the view does nothing.
            if (view) view->deleteSnapshot(s);
        },
        this);
    deleteConfirm_->show();
    deleteConfirm_->raise();
    // An open delete-all confirmation stays above the single one.
    if (deleteAllConfirm_) deleteAllConfirm_->raise();
}

void SnapshotView::askToPurgeAll()
{
    if (deleteAllConfirm_) deleteAllConfirm_->dismiss();
    deleteAllConfirm_ = new SnapshotDeleteAllConfirm(
        static_cast<int>(snapshots_.size()), [this] { closeDeleteAllConfirm(); },
        [view = QPointer<SnapshotView>(this)] {
            if (view) view->deleteAllSnapshots();
        },
        this);
    deleteAllConfirm_->show();
    deleteAllConfirm_->raise();
}

void SnapshotView::closeDeleteConfirm()
{
    if (!deleteConfirm_) return;
    // Dismisses and forgets the overlay; a second call finds null and returns early.
    deleteConfirm_->dismiss();
    deleteConfirm_ = nullptr;
}

void SnapshotView::closeDeleteAllConfirm()
{
    if (!deleteAllConfirm_) return;
    deleteAllConfirm_->dismiss();
    deleteAllConfirm_ = nullptr;
}
