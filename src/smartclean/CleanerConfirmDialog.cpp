/*
 * Shows the confirmation card before a Smart Clean cleanup. On construction it starts a
 * worker-thread check for running apps whose files lie in the selection and shows a warning once
 * the check answers. The title and subtitle read the engine's selected count and size at each
 * paint and repaint when the engine changes. Both roads, quarantine from the main button and
 * permanent removal from the alternate one, hide the card, store a per-category snapshot of the
 * selected bytes and start the engine's cleanup. When the cleanup finishes they publish the
 * outcome and save a cleanup record. layout() recomputes every rect from fonts and texts on each
 * call; painting and the rect getters share it.
 */
#include "smartclean/CleanerConfirmDialog.h"

#include "foundation/AppLifetime.h"
#include "foundation/ByteFormatter.h"
#include "foundation/CleanupHistory.h"
#include "foundation/Clock.h"
#include "foundation/MainThread.h"
#include "foundation/Paths.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "quarantine/QuarantineService.h"
#include "smartclean/CleanerOverlap.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QThreadPool>
#include <algorithm>
#include <set>

namespace {
constexpr double kPad = 24, kSpacing = 16, kBadge = 48, kWarningPad = 8, kWarningSpacing = 6, kTipSpacing = 6,
                 kButtonSpacing = 8, kButtonPadV = 10, kButtonSymbolSpacing = 6;
QFont titleFont() { return AppFonts::font(16, QFont::Bold); }
QFont subtitleFont() { return AppFonts::font(12); }
QFont warningFont() { return AppFonts::font(10); }
QFont tipFont() { return AppFonts::font(9); }
QFont buttonFont() { return AppFonts::font(12, QFont::DemiBold); }
QFont cancelFont() { return AppFonts::font(12, QFont::Medium); }
QFont periodFont() { return AppFonts::font(9); }
constexpr int kWrap = Qt::TextWordWrap;
// The card has a fixed width; text gets that width less the padding on both sides.
double textWidth() { return CleanerConfirmDialog::kCardWidth - 2 * kPad; }
double wrappedHeight(const QFont& font, double width, const QString& text, int align)
{
    // The box is 1e6 high so that its height never limits the measurement; only the width causes
    // wrapping.
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), align | kWrap, text).height();
}
// Vertical padding around the larger of one line of the font and an 11-point symbol.
double buttonHeight(const QFont& font) { return kButtonPadV + std::max(QFontMetricsF(font).height(), Symbols::size(11).height()) + kButtonPadV; }
double tipTextWidth() { return textWidth() - Symbols::size(9).width() - kTipSpacing; }
// The warning text also loses the warning box's inner padding on both sides, besides the symbol
// and its gap.
double warningTextWidth() { return textWidth() - 2 * kWarningPad - Symbols::size(10).width() - kWarningSpacing; }
}  // namespace

struct CleanerConfirmDialog::Layout {
    QRectF card, badge, title, subtitle, warning, tip, quarantine, period, remove, cancel;
};

std::vector<CleanerConfirmDialog::BrowserCache> CleanerConfirmDialog::browserCaches(const CleanerPlaces& places)
{
    std::vector<BrowserCache> caches;
    for (const CleanerPlaces::BrowserFolder& f : places.browserFolders())
        caches.push_back({Paths::display(f.path).toLower(), f.identifier});
    return caches;
}

CleanerConfirmDialog::Snapshot CleanerConfirmDialog::snapshotOf(const std::vector<CleanerCategoryPtr>& categories)
{
    // Each byte once, where the cleanup takes it (category by category, items in order): a path
    // listed twice under the first category that lists it, a folder less what went before it from
    // inside, nothing for what lies in a folder taken before. The parts add up to the selected size.
    CleanerOverlap::HandledPaths taken;
    Snapshot snapshot;
    for (const CleanerCategoryPtr& category : categories) {
        uint64_t bytes = 0;
        for (const CleanerItemPtr& item : category->items()) {
            if (!item->isSelected() || taken.covers(item->path())) continue;
            const uint64_t inside = taken.bytesBelow(item->path());
            // The guard adds 0 instead of wrapping when what was taken from inside exceeds the
            // item's size. Example: A/f (30 bytes) taken earlier, then folder A (100 bytes) gives
            // 70.
            bytes += item->size() > inside ? item->size() - inside : 0;
            taken.add(item->path(), item->size());
        }
        // A category whose selected bytes were all taken by earlier categories gets no entry.
        if (bytes != 0) snapshot[category->rawValue()] += bytes;
    }
    return snapshot;
}

QStringList CleanerConfirmDialog::affectedApps(const std::vector<QString>& lowerPaths,
                                               const std::vector<BrowserCache>& caches,
                                               const std::vector<RunningApps::Entry>& running,
                                               const std::optional<QString>& ownIdentifier)
{
    // The folder itself or anything below it, whole components only.
    const auto inFolder = [](const QString& path, const QString& folder) {
        // For folder /a/cache, both /a/cache and /a/cache/x match, but /a/cachex does not.
        return path.startsWith(folder) && (path.size() == folder.size() || path[folder.size()] == u'/');
    };
    std::set<QString> names;
    for (const RunningApps::Entry& app : running) {
        // Skipped: apps with no identifier, this app itself, apps with no name, and non-regular
        // apps other than the one with kDockerIdentifier.
        if (!app.identifier) continue;
        const QString identifier = app.identifier->toLower();
        if (ownIdentifier && *ownIdentifier == identifier) continue;
        if (!app.name) continue;
        if (!app.regular && identifier != kDockerIdentifier) continue;
        std::vector<QString> folders;
        for (const BrowserCache& cache : caches)
            if (cache.identifier == identifier) folders.push_back(cache.folder);
        const bool affected = std::any_of(lowerPaths.begin(), lowerPaths.end(), [&](const QString& path) {
            // A selected path concerns an app when it contains the app's lowered identifier
            // anywhere, or lies in a browser cache folder the scan tied to that identifier.
            return path.contains(identifier) ||
                   std::any_of(folders.begin(), folders.end(), [&](const QString& f) { return inFolder(path, f); });
        });
        // The set holds each name once and in sorted order, so the warning lists every app a
        // single time.
        if (affected) names.insert(*app.name);
    }
    return QStringList(names.begin(), names.end());
}

std::optional<QString> CleanerConfirmDialog::ownIdentifier()
{
    const QString name = QGuiApplication::desktopFileName().toLower();
    // With no desktop file name set, no running app is excluded as this app.
    if (name.isEmpty()) return std::nullopt;
    return name;
}

// Only exactly 1 takes the singular text; every other count, 0 included, goes through the format.
QString CleanerConfirmDialog::periodText(int64_t days) { return days == 1 ? kPeriodOneDay : kPeriodFormat.arg(days); }

QString CleanerConfirmDialog::title() const { return kTitleFormat.arg(engine_.selectedCount()); }

QString CleanerConfirmDialog::subtitle() const { return kSubtitleFormat.arg(ByteFormatter::format(engine_.selectedSize())); }

QString CleanerConfirmDialog::warningText() const { return kWarningFormat.arg(runningAffectedApps_.join(QStringLiteral(", "))); }

// Per the base class arguments, the primary action is the quarantine road and the second callback
// is cancel.
CleanerConfirmDialog::CleanerConfirmDialog(CleanerService& engine, Bindings bindings, QWidget* parent)
    : ModalCardOverlay([this] { confirm(Road::quarantine); }, [this] { cancel(); }, parent), engine_(engine),
      bindings_(std::move(bindings))
{
    // The alternate button takes the permanent road.
    setOnAlternate([this] { confirm(Road::permanent); });
    // Title and subtitle are read from the engine at each paint, so an engine change must repaint
    // the card.
    connect(&engine_, &CleanerService::changed, this, qOverload<>(&QWidget::update));
    startRunningAppsCheck();
}

std::vector<QString> CleanerConfirmDialog::selectedPathsLowered() const
{
    std::vector<QString> paths;
    for (const CleanerCategoryPtr& category : engine_.categories())
        for (const CleanerItemPtr& item : category->items())
            if (item->isSelected()) paths.push_back(item->displayPath().toLower());
    return paths;
}

QStringList CleanerConfirmDialog::detectRunningAffectedApps() const
{
    const std::vector<QString> paths = selectedPathsLowered();
    // Nothing selected: answers empty without walking the running processes.
    if (paths.empty()) return {};
    return affectedApps(paths, browserCachesOfScan(), RunningApps::shared().entries(), ownIdentifier());
}

std::vector<CleanerConfirmDialog::BrowserCache> CleanerConfirmDialog::browserCachesOfScan() const
{
    const std::shared_ptr<const CleanerPlaces> places = engine_.places();
    return places ? browserCaches(*places) : std::vector<BrowserCache>();
}

void CleanerConfirmDialog::startRunningAppsCheck()
{
    // The paths are read here, on the main thread; the process walk and the matching, which a
    // large selection makes long, run on a worker. The warning shows once they answer.
    std::vector<QString> paths = selectedPathsLowered();
    if (paths.empty()) {
        // Even with nothing to check, the signal is emitted through a queued call. The constructor
        // calls this method, so an immediate emit would reach nobody connected after construction;
        // runningAffectedApps_ stays empty.
        QMetaObject::invokeMethod(this, &CleanerConfirmDialog::runningAppsChecked, Qt::QueuedConnection);
        return;
    }
    MainThread::offMain(
        *QThreadPool::globalInstance(), this,
        [paths = std::move(paths), caches = browserCachesOfScan(), own = ownIdentifier()] {
            return affectedApps(paths, caches, RunningApps::shared().entries(), own);
        },
        [this](QStringList apps) {
            // Back on the main thread: the repaint lets layout() add the warning block before
            // listeners hear that the check is done.
            runningAffectedApps_ = std::move(apps);
            update();
            emit runningAppsChecked();
        });
}

CleanerConfirmDialog::Snapshot CleanerConfirmDialog::capturePreCleanSnapshot()
{
    Snapshot snapshot = snapshotOf(engine_.categories());
    // Handed to the bindings before the cleanup starts, so it reflects the selection as it was
    // before anything is removed.
    bindings_.setPreCleanSnapshot(snapshot);
    return snapshot;
}

void CleanerConfirmDialog::confirm(Road road)
{
    // The screen drops this card when it closes; what follows keeps copies of what it needs.
    const Bindings bindings = bindings_;
    CleanerService& engine = engine_;
    bindings.setShowConfirmation(false);
    // Taken before cleanSelected or cleanSelectedPermanently starts, while the items and their
    // selection are unchanged.
    const Snapshot snapshot = capturePreCleanSnapshot();
    QFuture<CleanerService::CleanResult> cleanup =
        road == Road::quarantine ? engine.cleanSelected() : engine.cleanSelectedPermanently();
    // Tied to the engine, not to the screen: the record is saved also when the user has moved on,
    // and the end of the process waits for it when the app quits meanwhile.
    MainThread::whenFinished(cleanup, &engine, [bindings, snapshot, road, saving = AppLifetime::hold(kRecordWorkName)](
                                                   const CleanerService::CleanResult& result) {
        // The outcome carries the road, so whoever shows the result can tell quarantine from
        // permanent removal.
        bindings.setCleanResult(Outcome{result, road});
        bindings.setShowResult(true);
        CleanupRecord record;
        record.date = Clock::shared().now();
        // The file and byte counts come from the cleanup's result, while the per-category bytes
        // come from the snapshot taken before it.
        record.filesRemoved = result.cleaned;
        record.bytesFreed = result.freedBytes;
        for (const auto& [kind, bytes] : snapshot) record.categories[kind.toStdString()] = bytes;
        CleanupHistory().save(record);
    });
}

void CleanerConfirmDialog::cancel() { bindings_.setShowConfirmation(false); }

CleanerConfirmDialog::Layout CleanerConfirmDialog::layout() const
{
    Layout l;
    const double w = textWidth();
    // The height is summed in the same order as the rects are placed below; the two must change
    // together or the card will not fit its contents.
    double h = kPad + kBadge + kSpacing + QFontMetricsF(titleFont()).height() + kSpacing +
               wrappedHeight(subtitleFont(), w, subtitle(), Qt::AlignHCenter) + kSpacing;
    const bool warning = !runningAffectedApps_.isEmpty();
    // Padding around the larger of the symbol and the wrapped text. It is 0, with no spacing after
    // it, when no running app is concerned.
    const double warningH =
        warning ? kWarningPad + std::max(Symbols::size(10).height(), wrappedHeight(warningFont(), warningTextWidth(), warningText(), Qt::AlignLeft)) +
                      kWarningPad
                : 0;
    if (warning) h += warningH + kSpacing;
    const double tipH = std::max(Symbols::size(9).height(), wrappedHeight(tipFont(), tipTextWidth(), kTip, Qt::AlignLeft));
    const double periodH = QFontMetricsF(periodFont()).height();
    h += tipH + kSpacing + buttonHeight(buttonFont()) + kButtonSpacing + periodH + kButtonSpacing + buttonHeight(buttonFont()) +
         kButtonSpacing + buttonHeight(cancelFont()) + kPad;

    const QRectF area = contentsRect();
    // The card is centred in the contents rect at its fixed width and the summed height.
    l.card = QRectF(area.center().x() - kCardWidth / 2, area.center().y() - h / 2, kCardWidth, h);
    const double x = l.card.left() + kPad;
    double y = l.card.top() + kPad;
    l.badge = QRectF(l.card.center().x() - kBadge / 2, y, kBadge, kBadge);
    y += kBadge + kSpacing;
    l.title = QRectF(x, y, w, QFontMetricsF(titleFont()).height());
    y += l.title.height() + kSpacing;
    l.subtitle = QRectF(x, y, w, wrappedHeight(subtitleFont(), w, subtitle(), Qt::AlignHCenter));
    y += l.subtitle.height() + kSpacing;
    if (warning) {
        l.warning = QRectF(x, y, w, warningH);
        y += warningH + kSpacing;
    }
    l.tip = QRectF(x, y, w, tipH);
    y += tipH + kSpacing;
    l.quarantine = QRectF(x, y, w, buttonHeight(buttonFont()));
    y += l.quarantine.height() + kButtonSpacing;
    l.period = QRectF(x, y, w, periodH);
    y += periodH + kButtonSpacing;
    l.remove = QRectF(x, y, w, buttonHeight(buttonFont()));
    y += l.remove.height() + kButtonSpacing;
    l.cancel = QRectF(x, y, w, buttonHeight(cancelFont()));
    return l;
}

QRectF CleanerConfirmDialog::cardRect() const { return layout().card; }
QRectF CleanerConfirmDialog::confirmButtonRect() const { return layout().quarantine; }
QRectF CleanerConfirmDialog::cancelButtonRect() const { return layout().cancel; }
QRectF CleanerConfirmDialog::alternateButtonRect() const { return layout().remove; }
// Layout's rects start empty, so this is an empty rect when there is no warning; paintEvent uses
// the same emptiness test.
QRectF CleanerConfirmDialog::warningRect() const { return layout().warning; }

void CleanerConfirmDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFrame(p, {16, QColor::fromRgbF(0.1f, 0.1f, 0.16f), SystemColors::opacity(Qt::white, 0.08),
                   SystemColors::opacity(Qt::black, 0.5), 20});
    const Layout l = layout();
    const QColor orange = SystemColors::orange();

    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(orange, 0.12));
    p.drawEllipse(l.badge);
    Symbols::paint(p, l.badge.center(), kBadgeSymbol, 20, orange);

    p.setFont(titleFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(l.title, Qt::AlignCenter | Qt::TextSingleLine, title());
    p.setFont(subtitleFont());
    p.setPen(ColorPalette::secondaryText());
    p.drawText(l.subtitle, Qt::AlignHCenter | Qt::AlignTop | kWrap, subtitle());

    if (!l.warning.isEmpty()) {
        p.fillPath(Shapes::continuousRoundedRect(l.warning, 8), SystemColors::opacity(orange, 0.08));
        const QRectF inner = l.warning.adjusted(kWarningPad, kWarningPad, -kWarningPad, -kWarningPad);
        const QSizeF symbol = Symbols::size(10);
        // Top-aligned: the symbol sits on the first line.
        const double firstLine = QFontMetricsF(warningFont()).height();
        // The symbol's centre sits half the taller of the first text line and the symbol below the
        // top, so it lines up with the first line of wrapped names.
        Symbols::paint(p, QPointF(inner.left() + symbol.width() / 2, inner.top() + std::max(firstLine, symbol.height()) / 2),
                       QStringLiteral("exclamationmark.triangle.fill"), 10, orange);
        p.setFont(warningFont());
        p.setPen(SystemColors::opacity(orange, 0.9));
        // Application names are outside text: drawn as plain text.
        p.drawText(inner.adjusted(symbol.width() + kWarningSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | kWrap, warningText());
    }

    const QColor tipColor = SystemColors::opacity(ColorPalette::subtleText(), 0.6);
    // The symbol and the text as one centred group; the text wraps when the card is too narrow.
    const QRectF tipText =
        QFontMetricsF(tipFont()).boundingRect(QRectF(0, 0, tipTextWidth(), 1e6), Qt::AlignLeft | kWrap, kTip);
    const double tipSymbol = Symbols::size(9).width();
    // tipX is the left edge of the symbol, chosen so that symbol, gap and measured text together
    // are centred in the tip rect.
    const double tipX = l.tip.center().x() - (tipSymbol + kTipSpacing + tipText.width()) / 2;
    Symbols::paint(p, QPointF(tipX + tipSymbol / 2, l.tip.center().y()), QStringLiteral("clock.arrow.circlepath"), 9, tipColor);
    p.setFont(tipFont());
    p.setPen(tipColor);
    p.drawText(QRectF(tipX + tipSymbol + kTipSpacing, l.tip.center().y() - tipText.height() / 2, tipText.width() + 1, tipText.height()),
               Qt::AlignLeft | Qt::AlignVCenter | kWrap, kTip);

    const auto label = [&](const QRectF& r, const QString& symbol, const QString& text, const QFont& font, const QColor& color) {
        const QFontMetricsF fm(font);
        const double s = symbol.isEmpty() ? 0 : Symbols::size(11).width() + kButtonSymbolSpacing;
        // Symbol, gap and text are centred as one group; with an empty symbol only the text is
        // centred.
        const double x = r.center().x() - (s + fm.horizontalAdvance(text)) / 2;
        if (!symbol.isEmpty()) Symbols::paint(p, QPointF(x + Symbols::size(11).width() / 2, r.center().y()), symbol, 11, color);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(x + s, r.top(), r.right() - x - s, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    };
    // A pressed button is drawn at 70% opacity. Each button sets its own opacity before it is
    // drawn, and the period text in between is reset to 1 after the quarantine button.
    const auto pressedLook = [&](Target target) { p.setOpacity(pressed() == target ? 0.7 : 1.0); };

    pressedLook(Target::confirm);
    QLinearGradient quarantineFill(l.quarantine.topLeft(), l.quarantine.topRight());
    quarantineFill.setColorAt(0, SystemColors::opacity(orange, 0.8));
    quarantineFill.setColorAt(1, SystemColors::opacity(orange, 0.6));
    p.fillPath(Shapes::continuousRoundedRect(l.quarantine, 8), quarantineFill);
    label(l.quarantine, QStringLiteral("shield.lefthalf.filled"), kQuarantineLabel, buttonFont(), Qt::white);
    p.setOpacity(1.0);

    p.setFont(periodFont());
    p.setPen(SystemColors::opacity(ColorPalette::subtleText(), 0.6));
    // The line under the quarantine button gives the quarantine purge period: 1 day takes
    // kPeriodOneDay, and 30 is put into kPeriodFormat.
    p.drawText(l.period, Qt::AlignCenter | Qt::TextSingleLine, periodText(QuarantineService::purgePeriodDays()));

    pressedLook(Target::alternate);
    const QColor danger = ColorPalette::danger();
    p.fillPath(Shapes::continuousRoundedRect(l.remove, 8), SystemColors::opacity(danger, 0.1));
    p.setPen(QPen(SystemColors::opacity(danger, 0.2), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(l.remove, 1), 7.5));
    label(l.remove, QStringLiteral("trash.fill"), kDeleteLabel, buttonFont(), danger);

    pressedLook(Target::cancel);
    p.fillPath(Shapes::continuousRoundedRect(l.cancel, 8), SystemColors::opacity(Qt::white, 0.06));
    label(l.cancel, QString(), kCancelLabel, cancelFont(), ColorPalette::secondaryText());
}
