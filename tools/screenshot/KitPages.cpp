// Gallery pages of the view kit: every widget in its states.
#include "ScreenshotPages.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/CapsuleActionButton.h"
#include "kit/HeaderStat.h"
#include "kit/IconTile.h"
#include "kit/ModuleCard.h"
#include "kit/ModuleContentColumn.h"
#include "kit/ModuleHeader.h"
#include "kit/OperationProgressBar.h"
#include "kit/ProminentActionButton.h"
#include "kit/PulsingDot.h"
#include "kit/ResultToastModifier.h"
#include "kit/ScanningPulseView.h"
#include "kit/SegmentedPills.h"
#include "kit/SpeedometerGauge.h"
#include "kit/SpinnerView.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/ToggleSwitch.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <memory>

namespace {
QLabel* note(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFonts::font(10));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, SystemColors::opacity(ColorPalette::subtleText(), 0.8));
    label->setPalette(pal);
    return label;
}

// A column of captioned rows.
class Gallery : public QWidget {
public:
    // The layout is parented to the gallery, so it and everything added through row() and add()
    // belong to the widget. The outer margins are 24 by 20 and the sections are spaced 6 apart.
    Gallery()
    {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(24, 20, 24, 20);
        layout_->setSpacing(6);
    }
    // Appends a caption followed by an empty horizontal row, and returns the row for the caller to
    // fill. The vertical layout owns the row. Close each row with endRow(), or its widgets spread
    // out across the width.
    QHBoxLayout* row(const QString& caption)
    {
        // count() is zero only before the first section, so the extra 10 goes between sections and
        // never above the first caption. Between sections the gap is therefore 10 plus the
        // layout's spacing of 6.
        if (layout_->count() > 0) layout_->addSpacing(10);
        layout_->addWidget(note(caption));
        auto* r = new QHBoxLayout;
        r->setSpacing(16);
        layout_->addLayout(r);
        return r;
    }
    // Appends a caption followed by a single widget. The default AlignLeft keeps the widget at its
    // size hint on the leading edge. The pages pass an empty Qt::Alignment() so that wide widgets
    // such as headers and progress bars take the full width.
    void add(const QString& caption, QWidget* w, Qt::Alignment align = Qt::AlignLeft)
    {
        if (layout_->count() > 0) layout_->addSpacing(10);
        layout_->addWidget(note(caption));
        layout_->addWidget(w, 0, align);
    }
    // Call this once, after the last section. The stretch takes up any leftover height, so the
    // sections stay packed at the top when the page is taller than its content.
    void finish() { layout_->addStretch(1); }

private:
    QVBoxLayout* layout_;
};

// The trailing stretch takes the row's spare width, so the widgets stay packed on the leading edge
// at the row's spacing instead of spreading across the page.
void endRow(QHBoxLayout* r) { r->addStretch(1); }

QWidget* headerPage()
{
    auto* g = new Gallery;
    // The false flag and the empty lambda give the idle form that the caption describes. The
    // HeaderStat is passed as the accessory.
    g->add(QStringLiteral("ModuleHeader with a HeaderStat and the scan button (idle)"),
           new ModuleHeader(QStringLiteral("Large Files"), QStringLiteral("Find the biggest files in your home folder"),
                            QStringLiteral("Scan"), QStringLiteral("magnifyingglass"), false, SystemColors::orange(),
                            [] {},
                            new HeaderStat(QStringLiteral("2.4 GB"), QStringLiteral("in 128 files"),
                                           SystemColors::orange())),
           Qt::Alignment());
    // This is the same form with the flag set to true, and with no accessory.
    g->add(QStringLiteral("Scanning: mini spinner, same label, dimmed as disabled"),
           new ModuleHeader(QStringLiteral("Privacy"), QStringLiteral("Browser traces and recent items"),
                            QStringLiteral("Rescan"), QStringLiteral("arrow.clockwise"), true, SystemColors::purple(),
                            [] {}, nullptr),
           Qt::Alignment());
    // The accessory has zero margins so that it lines up with the header's own edges. AlignTop on
    // both children keeps their tops level when the stat and the button differ in height.
    auto* accessory = new QWidget;
    auto* al = new QHBoxLayout(accessory);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(12);
    al->addWidget(new HeaderStat(QStringLiteral("14"), QStringLiteral("tasks"), SystemColors::cyan()), 0, Qt::AlignTop);
    al->addWidget(new CapsuleActionButton(QStringLiteral("Run All"), QStringLiteral("play.fill"),
                                          QStringLiteral("Running\u2026"), SystemColors::cyan(), false, [] {}),
                  0, Qt::AlignTop);
    // An empty label, an empty symbol and an empty callback produce the form without a scan
    // button, as the caption states.
    g->add(QStringLiteral("Without onScan: no button; accessory = HeaderStat + CapsuleActionButton"),
           new ModuleHeader(QStringLiteral("Maintenance"), QStringLiteral("Keep your system running smoothly"),
                            QString(), QString(), false, SystemColors::cyan(), {}, accessory),
           Qt::Alignment());
    // The six-argument constructor leaves out both the callback and the accessory.
    g->add(QStringLiteral("Convenience form: no accessory, no onScan"),
           new ModuleHeader(QStringLiteral("Health Check"), QStringLiteral("How your disk is doing"), QString(),
                            QString(), false, SystemColors::mint()),
           Qt::Alignment());
    g->finish();
    return g;
}

QWidget* buttonsPage()
{
    auto* g = new Gallery;
    // The first two buttons differ only in the busy flag, so the idle and busy states sit side by
    // side with the same label and colour.
    auto* r = g->row(QStringLiteral("CapsuleActionButton: idle (15 % fill) and busy (8 % fill, spinner, busy label)"));
    r->addWidget(new CapsuleActionButton(QStringLiteral("Clean All"), QStringLiteral("sparkles"),
                                         QStringLiteral("Cleaning\u2026"), SystemColors::orange(), false, [] {}));
    r->addWidget(new CapsuleActionButton(QStringLiteral("Clean All"), QStringLiteral("sparkles"),
                                         QStringLiteral("Cleaning\u2026"), SystemColors::orange(), true, [] {}));
    r->addWidget(new CapsuleActionButton(QStringLiteral("Run"), QStringLiteral("play.fill"), QStringLiteral("Running\u2026"),
                                         SystemColors::cyan(), false, [] {}));
    r->addWidget(new CapsuleActionButton(QStringLiteral("Remove"), QStringLiteral("trash"), QStringLiteral("Removing\u2026"),
                                         SystemColors::red(), false, [] {}));
    endRow(r);
    // The spacing is raised from the 16 that row() sets to 24, and only for this row.
    r = g->row(QStringLiteral("ProminentActionButton: gradient of two colours, one colour, no colours (indigo shadow)"));
    r->setSpacing(24);
    // The three buttons take a two-colour list, a one-colour list and an empty list, in that
    // order.
    r->addWidget(new ProminentActionButton(QStringLiteral("Review Duplicates"), QStringLiteral("doc.on.doc.fill"),
                                           {SystemColors::orange(), SystemColors::pink()}, [] {}));
    r->addWidget(new ProminentActionButton(QStringLiteral("Find Similar Photos"), QStringLiteral("photo.stack.fill"),
                                           {SystemColors::purple()}, [] {}));
    r->addWidget(new ProminentActionButton(QStringLiteral("No Colours"), QStringLiteral("sparkles"), {}, [] {}));
    endRow(r);
    g->finish();
    return g;
}

QWidget* tilesPage()
{
    auto* g = new Gallery;
    // The same six icon and colour pairs are reused in every tile row, so the only differences
    // between rows are size and dimming.
    const QList<std::pair<QString, QColor>> items = {
        {QStringLiteral("hammer.fill"), SystemColors::cyan()},   {QStringLiteral("globe"), SystemColors::blue()},
        {QStringLiteral("network"), SystemColors::teal()},        {QStringLiteral("trash.fill"), SystemColors::red()},
        {QStringLiteral("power"), SystemColors::green()},         {QStringLiteral("lock.shield.fill"), SystemColors::pink()},
    };
    // Three sizes times two dimming states give six rows of six tiles each.
    for (double size : {28.0, 40.0, 56.0}) {
        for (bool dimmed : {false, true}) {
            // Default formatting of a double drops a zero fraction. For example, size 40.0 with
            // dimmed set gives the caption "IconTile size 40, dimmed".
            auto* r = g->row(QStringLiteral("IconTile size %1%2").arg(size).arg(dimmed ? QStringLiteral(", dimmed") : QString()));
            for (const auto& [icon, color] : items) r->addWidget(new IconTile(icon, color, size, dimmed));
            endRow(r);
        }
    }
    auto* r = g->row(QStringLiteral("HeaderStat"));
    r->addWidget(new HeaderStat(QStringLiteral("12"), QStringLiteral("items"), SystemColors::orange()));
    r->addWidget(new HeaderStat(QStringLiteral("3.2 GB"), QStringLiteral("reclaimable"), SystemColors::green()));
    r->addWidget(new HeaderStat(QStringLiteral("87"), QStringLiteral("score"), SystemColors::mint()));
    endRow(r);
    g->finish();
    return g;
}

// The three views sit side by side with zero margins. The second one is given std::nullopt for its
// subtitle.
QWidget* pulsePage()
{
    auto* page = new QWidget;
    auto* l = new QHBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    auto* a = new ScanningPulseView(QStringLiteral("hammer.fill"), QStringLiteral("Looking for developer caches\u2026"),
                                    QStringLiteral("This can take a minute"), SystemColors::cyan());
    auto* b = new ScanningPulseView(QStringLiteral("arrow.up.doc.fill"), QStringLiteral("Scanning 1,204 files"),
                                    std::nullopt, SystemColors::orange());
    auto* c = new ScanningPulseView(QStringLiteral("photo.stack.fill"), QStringLiteral("Comparing photos"),
                                    QStringLiteral("At its start values"), SystemColors::purple());
    l->addWidget(a);
    l->addWidget(b);
    l->addWidget(c);
    // freezeAt pins each view to a fixed moment, so every run gives the same picture. The values
    // are 0.5, then 0.33 (1.1 × 0.3), then 0.0. The last matches the third view's subtitle.
    a->freezeAt(0.5);
    b->freezeAt(1.1 * 0.3);
    c->freezeAt(0.0);
    return page;
}

QWidget* cardsPage()
{
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    // Builds the body of one card: a 40-point tile, a title and subtitle column, and a capsule
    // button in the card's colour. The body is then wrapped by moduleCard with the given tint and
    // emphasis.
    auto cardWith = [](const QString& icon, const QColor& color, const QString& title, const QString& sub,
                       std::optional<QColor> tint, bool emphasized) {
        auto* body = new QWidget;
        auto* h = new QHBoxLayout(body);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(new IconTile(icon, color, 40, false));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* t = new QLabel(title);
        t->setTextFormat(Qt::PlainText);
        t->setFont(AppFonts::font(13, QFont::DemiBold));
        QPalette pal = t->palette();
        pal.setColor(QPalette::WindowText, ColorPalette::primaryText());
        t->setPalette(pal);
        texts->addWidget(t);
        texts->addWidget(note(sub));
        // The stretch factor of 1 lets the text column absorb the spare width, which pushes the
        // button to the trailing edge.
        h->addLayout(texts, 1);
        h->addWidget(new CapsuleActionButton(QStringLiteral("Run"), QStringLiteral("play.fill"),
                                             QStringLiteral("Running\u2026"), color, false, [] {}));
        return moduleCard(body, tint, emphasized);
    };
    // Each subtitle spells out the fill and border expected for its case. The three cases cover
    // not emphasized with a tint, emphasized with a tint, and emphasized without a tint.
    v->addWidget(cardWith(QStringLiteral("network"), SystemColors::cyan(), QStringLiteral("Not emphasized, tint given"),
                          QStringLiteral("white 3 % fill, white 6 % border"), SystemColors::cyan(), false));
    v->addWidget(cardWith(QStringLiteral("bolt.fill"), SystemColors::orange(), QStringLiteral("Emphasized, tint orange"),
                          QStringLiteral("tint 6 % fill, tint 25 % border"), SystemColors::orange(), true));
    v->addWidget(cardWith(QStringLiteral("key.fill"), SystemColors::yellow(), QStringLiteral("Emphasized, no tint"),
                          QStringLiteral("white 6 % fill, white 25 % border"), std::nullopt, true));
    auto* narrow = new QLabel(QStringLiteral("Narrow content keeps to the leading edge"));
    narrow->setTextFormat(Qt::PlainText);
    narrow->setFont(AppFonts::font(11));
    QPalette pal = narrow->palette();
    pal.setColor(QPalette::WindowText, ColorPalette::secondaryText());
    narrow->setPalette(pal);
    auto* narrowCard = moduleCard(narrow, std::nullopt, false);
    // Capping the width at 340 keeps this card from filling the column, so the picture shows where
    // narrow content sits.
    narrowCard->setMaximumWidth(340);
    v->addWidget(narrowCard);
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    // Only a top margin of 20 is set. The side spacing comes from moduleContentColumn.
    l->setContentsMargins(0, 20, 0, 0);
    // The label is plain text, so the two leading spaces are drawn. With the page width of 900
    // registered below, 900 − 700 = 200, which leaves 100 on each side.
    l->addWidget(note(QStringLiteral("  moduleContentColumn(maxWidth: 700) in 900: 100 each side, 24 inside")));
    l->addWidget(moduleContentColumn(content, 700));
    l->addStretch(1);
    return page;
}

// Content with a toast already showing.
class ToastDemo : public QWidget {
public:
    // The minimum size of 600 by 140 gives the toast room to show. The toast is created with this
    // widget as its first argument, and its message is set straight away. By default it uses a
    // green checkmark.
    explicit ToastDemo(const QString& message, const QString& icon = QStringLiteral("checkmark.circle.fill"),
                       const QColor& tint = SystemColors::green())
    {
        setMinimumSize(600, 140);
        auto* toast = new ResultToastModifier(this, std::nullopt, icon, tint);
        toast->setMessage(message);
    }

protected:
    // A 2 % white fill marks out the demo's area behind the toast.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), SystemColors::opacity(Qt::white, 0.02));
    }
};

QWidget* progressPage()
{
    auto* g = new Gallery;
    // A count of 0 out of 0 shows the smallest fill.
    g->add(QStringLiteral("OperationProgressBar: 0 of 0 (minimum 4 pt fill)"),
           new OperationProgressBar(QStringLiteral("Restoring"), 0, 0, 0, SystemColors::blue()), Qt::Alignment());
    // The arguments are the label, the completed count, the total, the byte count and the colour.
    // The caption gives 1'340'000'000 bytes as 1.3 GB.
    g->add(QStringLiteral("42 of 120, 1.3 GB"),
           new OperationProgressBar(QStringLiteral("Deleting"), 42, 120, 1'340'000'000, SystemColors::red()),
           Qt::Alignment());
    g->add(QStringLiteral("120 of 120"),
           new OperationProgressBar(QStringLiteral("Moving to Trash"), 120, 120, 15'320'000, ColorPalette::accent()),
           Qt::Alignment());
    g->add(QStringLiteral("ResultToastModifier: a toast over its content, 20 above the bottom"),
           new ToastDemo(QStringLiteral("Moved 12 items (1.4 GB) to the Trash")), Qt::Alignment());
    // The message contains a newline, which the caption says is kept.
    g->add(QStringLiteral("A two-line error: the break kept, the toast as tall as its text"),
           new ToastDemo(QStringLiteral("Could not move 2 items to the Trash\nPermission denied: /home/ana/Downloads/report.pdf"),
                         QStringLiteral("exclamationmark.triangle.fill"), SystemColors::orange()),
           Qt::Alignment());
    g->finish();
    return g;
}

QWidget* pillsPage()
{
    auto* g = new Gallery;
    auto* r = g->row(QStringLiteral("PulsingDot: dim end, middle, bright end"));
    // Three green dots are frozen at 0, 0.5 and 1, then two accent dots at 0 and 1. All five go in
    // a single row.
    for (double t : {0.0, 0.5, 1.0}) {
        auto* dot = new PulsingDot(SystemColors::green());
        r->addWidget(dot);
        dot->freezeAt(t);
    }
    for (double t : {0.0, 1.0}) {
        auto* dot = new PulsingDot(ColorPalette::accent());
        r->addWidget(dot);
        dot->freezeAt(t);
    }
    endRow(r);
    const QList<SegmentedPills::Option> sensitivity = {{QStringLiteral("strict"), QStringLiteral("Strict")},
                                                       {QStringLiteral("balanced"), QStringLiteral("Balanced")},
                                                       {QStringLiteral("loose"), QStringLiteral("Loose")}};
    // The getter and the setter share one heap-held QVariant, so a selection made in the pills
    // persists after this function returns. Each call makes its own storage, so the pills on the
    // page never share a selection.
    auto binding = [](QVariant value) {
        auto held = std::make_shared<QVariant>(std::move(value));
        return SegmentedPills::Binding{[held] { return *held; }, [held](const QVariant& v) { *held = v; }};
    };
    // Fixes the width and returns the same pointer, so a control can be built and sized inline
    // inside add().
    auto pills = [](SegmentedPills* p, int width) {
        p->setFixedWidth(width);
        return p;
    };
    g->add(QStringLiteral("SegmentedPills: \"Balanced\" selected"),
           pills(new SegmentedPills(sensitivity, binding(QStringLiteral("balanced")), SystemColors::purple()), 360));
    // The value "none" matches none of the three option keys.
    g->add(QStringLiteral("Selection matching no option"),
           pills(new SegmentedPills(sensitivity, binding(QStringLiteral("none")), SystemColors::purple()), 360));
    // The value 1 appears on two options, and the binding holds 1, so both match the selection.
    g->add(QStringLiteral("Two options with the selected value; a long label shrinks then is cut"),
           pills(new SegmentedPills({{1, QStringLiteral("Quick")},
                                     {2, QStringLiteral("A very long label that cannot fit")},
                                     {1, QStringLiteral("Also one")}},
                                    binding(1), SystemColors::orange()),
                 360));
    // An empty option list with a width of 120.
    g->add(QStringLiteral("No options: only the track"),
           pills(new SegmentedPills({}, binding(0), SystemColors::orange()), 120));
    g->finish();
    return g;
}

QWidget* gaugePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    // Each case holds a gauge value, an optional score (absent in the first case) and the caption
    // shown above the gauge.
    struct Case {
        double value;
        std::optional<int> score;
        QString caption;
    };
    // The pairs sit on either side of the same values, 29.9 and 30 and then 84 and 85, so
    // neighbouring cells can be compared.
    const QList<Case> cases = {{0, std::nullopt, QStringLiteral("value 0, no score")},
                               {29.9, 39, QStringLiteral("value 29.9, score 39")},
                               {30, 40, QStringLiteral("value 30, score 40")},
                               {64, 64, QStringLiteral("value 64, score 64")},
                               {84, 84, QStringLiteral("value 84, score 84")},
                               {100, 85, QStringLiteral("value 100, score 85 (turbo)")}};
    // Cell i goes to row i / 3 and column i % 3. For example, i = 4 lands in row 1, column 1, and
    // the six cases fill a 2 by 3 grid.
    for (int i = 0; i < cases.size(); ++i) {
        auto* cell = new QVBoxLayout;
        cell->addWidget(note(cases[i].caption));
        cell->addWidget(new SpeedometerGauge(cases[i].value, cases[i].score, 240));
        grid->addLayout(cell, i / 3, i % 3);
    }
    return page;
}

// Every mapped symbol with its name, and the fallback of an unknown name.
class SymbolSheet : public QWidget {
public:
    // The sheet lists every mapped name plus one name that has no mapping. The minimum size
    // follows from the cell grid plus a 16 margin on each side.
    SymbolSheet()
    {
        names_ = Symbols::names();
        names_.append(QStringLiteral("no.such.symbol"));
        // This is integer ceiling division. For example, 23 names give (23 + 4) / 5 = 5 rows, so
        // the sheet is 5 × 28 + 32 = 172 high and 5 × 240 + 32 = 1232 wide.
        const int rows = (static_cast<int>(names_.size()) + kColumns - 1) / kColumns;
        setMinimumSize(kColumns * kCell.width() + 32, rows * kCell.height() + 32);
    }

protected:
    // Cell i sits at column i % 5 and row i / 5. For example, i = 7 gives an origin of (16 + 2 ×
    // 240, 16 + 28) = (496, 44). The symbol is painted 14 to the right at the cell's vertical
    // middle, and the name starts 30 to the right in a 208-wide box.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(AppFonts::font(9));
        for (int i = 0; i < names_.size(); ++i) {
            const QPointF origin(16 + (i % kColumns) * kCell.width(), 16 + (i / kColumns) * kCell.height());
            Symbols::paint(p, origin + QPointF(14, kCell.height() / 2.0), names_[i], 16, ColorPalette::primaryText());
            p.setPen(ColorPalette::secondaryText());
            p.drawText(QRectF(origin.x() + 30, origin.y(), kCell.width() - 32, kCell.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, names_[i]);
        }
    }

private:
    // Both the constructor and paintEvent use these constants, so changing them keeps the minimum
    // size and the drawn grid consistent.
    static constexpr int kColumns = 5;
    static constexpr QSize kCell{240, 28};
    QStringList names_;
};
}  // namespace

// Unlike the other page builders, this function lies outside the anonymous namespace.
QWidget* switchesPage()
{
    auto* g = new Gallery;
    // Each size gets five switches: off, on, on in green, then disabled off and disabled on.
    for (const auto size : {ToggleSwitch::ControlSize::Mini, ToggleSwitch::ControlSize::Regular}) {
        QHBoxLayout* r = g->row(size == ToggleSwitch::ControlSize::Mini ? QStringLiteral("Mini: off, on, on (green), disabled off, disabled on")
                                                                         : QStringLiteral("Regular: off, on, on (green), disabled off, disabled on"));
        r->addWidget(new ToggleSwitch(size, ColorPalette::accent(), false));
        r->addWidget(new ToggleSwitch(size, ColorPalette::accent(), true));
        r->addWidget(new ToggleSwitch(size, SystemColors::green(), true));
        for (bool on : {false, true}) {
            auto* t = new ToggleSwitch(size, ColorPalette::accent(), on);
            // The switch is disabled after construction, so its on or off state is set before it
            // is greyed.
            t->setEnabled(false);
            r->addWidget(t);
        }
        endRow(r);
    }
    QHBoxLayout* r = g->row(QStringLiteral("SpinnerView: mini, small, large"));
    for (const auto size : {Spinner::ControlSize::Mini, Spinner::ControlSize::Small, Spinner::ControlSize::Large}) {
        auto* spinner = new SpinnerView(size);
        // Each spinner is frozen at 0.3 so that every run shows the same frame.
        spinner->freezeAt(0.3);
        r->addWidget(spinner);
    }
    endRow(r);
    g->finish();
    return g;
}

// Each registration pairs an id and a caption with a size and the function that builds the page.
// The 900 width here is the one assumed by the note on the cards page.
SCREENSHOT_PAGE("kit-header", "ModuleHeader in its forms, with HeaderStat and scan button", QSize(900, 420), headerPage);
SCREENSHOT_PAGE("kit-buttons", "CapsuleActionButton and ProminentActionButton states", QSize(760, 200), buttonsPage);
SCREENSHOT_PAGE("kit-tiles", "IconTile sizes, normal and dimmed; HeaderStat", QSize(560, 480), tilesPage);
SCREENSHOT_PAGE("kit-pulse", "ScanningPulseView at three moments", QSize(960, 360), pulsePage);
SCREENSHOT_PAGE("kit-cards", "moduleCard cases in a moduleContentColumn", QSize(900, 420), cardsPage);
SCREENSHOT_PAGE("kit-progress", "OperationProgressBar and the result toasts", QSize(640, 580), progressPage);
SCREENSHOT_PAGE("kit-pills", "PulsingDot and SegmentedPills", QSize(420, 340), pillsPage);
SCREENSHOT_PAGE("kit-gauge", "SpeedometerGauge at the band edges", QSize(880, 640), gaugePage);
SCREENSHOT_PAGE("kit-switches", "ToggleSwitch in both sizes and states; SpinnerView sizes", QSize(420, 260), switchesPage);
// Unlike the other registrations, this one passes an empty size and builds the sheet in a lambda.
SCREENSHOT_PAGE("kit-symbols", "Every mapped symbol and the fallback", QSize(), [] { return new SymbolSheet; });
