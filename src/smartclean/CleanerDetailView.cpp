/*
 * Builds and runs the Smart Clean pane for one category, plus static helpers that find name
 * extensions, filter, sort and count items for the extension chips. The constructor builds the
 * header (icon, facts, select button, description, hidden details box, chip strip, search field),
 * a one-pixel rule, and a stack that switches between an empty-state page and the item list, then
 * hands over the category. setCategory watches the category's changed signal, and categoryChanged
 * redoes the chips, size text and list only when the item generation moves. The search text and
 * the chip in force both feed refreshItems, which filters, then sorts, then fills the list. Every
 * selection change, from a row or the select-all button, goes through itemToggled to the owner's
 * callback.
 */
#include "smartclean/CleanerDetailView.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/CrossfadeOverlay.h"
#include "kit/PlainLabel.h"
#include "kit/Shapes.h"
#include "kit/SlideFade.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"
#include "smartclean/CleanerItemList.h"
#include "smartclean/CleanerPaintedButton.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
QColor paneBackground() { return QColor::fromRgbF(0.06f, 0.06f, 0.10f); }
QFont chipFont(bool inForce) { return AppFonts::font(11, inForce ? QFont::DemiBold : QFont::Normal); }
QFont chipCountFont() { return AppFonts::font(9, QFont::DemiBold); }
QFont selectFont() { return AppFonts::font(11, QFont::Medium); }
QFont detailsButtonFont() { return AppFonts::font(11, QFont::Medium); }
// Padding and spacing shared by a chip's size hint and its painting, so the measured box and the
// drawn contents line up.
constexpr double kChipPadH = 10, kChipPadV = 5, kChipSpacing = 4, kCountPadH = 5, kCountPadV = 1, kTextLineSpacing = 2;
Motion chipMotion() { return Motion::easeInOut(0.15); }
Motion detailsMotion() { return Motion::easeInOut(0.2); }

// A widget its owner paints: the pane's icon, note box, rule and search field backgrounds.
class Painted : public QWidget {
public:
    using Paint = std::function<void(QPainter&, const QRectF&)>;
    // A default QSize is invalid, so unless a size is given the widget leaves its size to the
    // layout.
    Painted(Paint paint, QSize fixed = {}) : paint_(std::move(paint))
    {
        if (fixed.isValid()) setFixedSize(fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint_(p, QRectF(rect()));
    }

private:
    Paint paint_;
};

// A fixed vertical policy keeps labels at their text height, so the header's column does not
// stretch them.
QLabel* label(const QString& text, const QFont& font, const QColor& color)
{
    QLabel* l = plainLabel(text, font, color);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return l;
}

// Recolours a label through its palette's WindowText; the size label takes the category's colour
// this way.
void setLabelColor(QLabel* l, const QColor& color)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
}
}  // namespace

// --- the pure parts ------------------------------------------------------------------------------

QString CleanerDetailView::extensionOf(const QString& name)
{
    // Only the last dot counts: "a.tar.GZ" gives "gz", ".bashrc" gives "bashrc", "name." gives an
    // empty string, "README" gives a null one.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

namespace {
// extensionOf without a copy per item: a view into the name when its extension is lower-case
// ASCII already (nearly always), else the lowered copy kept in `scratch`.
QStringView extensionView(const QString& name, QString& scratch)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // No dot gives an empty view, which filteredItems compares against the chosen extension and
    // extensionCounts skips.
    if (dot < 0) return {};
    const QStringView ext = QStringView(name).mid(dot + 1);
    for (const QChar c : ext) {
        // Plain ASCII that is not upper case needs no lowering; any upper-case or non-ASCII
        // character sends the whole name through extensionOf. For example, "Photo.JPG" stops at
        // 'J', so `scratch` becomes "jpg".
        if (c.unicode() < 0x80 && !(c >= u'A' && c <= u'Z')) continue;
        scratch = CleanerDetailView::extensionOf(name);
        // The returned view points into `scratch`, so it holds only until the next call that
        // reuses the same scratch string.
        return scratch;
    }
    return ext;
}
}  // namespace

CleanerDetailView::Items CleanerDetailView::filteredItems(const Items& items, const std::optional<QString>& extension,
                                                          const QString& search)
{
    Items kept;
    // Reserving the full size means the vector never reallocates, even when every item is kept.
    kept.reserve(items.size());
    QString scratch;
    for (const CleanerItemPtr& item : items) {
        // The view is compared at once, before the next item overwrites `scratch`.
        if (extension && extensionView(item->name(), scratch) != *extension) continue;
        // An empty search keeps every item that passed the extension test.
        if (!search.isEmpty() && !item->name().contains(search, Qt::CaseInsensitive)) continue;
        kept.push_back(item);
    }
    return kept;
}

CleanerDetailView::Items CleanerDetailView::sortedItems(Items filtered)
{
    // The strict ">" treats equal sizes as already in order, so is_sorted accepts runs of equal
    // sizes and stable_sort leaves them in place.
    const auto larger = [](const CleanerItemPtr& a, const CleanerItemPtr& b) { return a->size() > b->size(); };
    // The engine keeps its items largest first, so the usual list is already in order.
    if (!std::is_sorted(filtered.begin(), filtered.end(), larger)) std::stable_sort(filtered.begin(), filtered.end(), larger);
    return filtered;
}

std::vector<std::pair<QString, int64_t>> CleanerDetailView::extensionCounts(const Items& items)
{
    std::vector<std::pair<QString, int64_t>> counts;  // in the order first seen
    // Keys view the names in `counts`, whose text stays put when the vector grows.
    QHash<QStringView, size_t> index;
    QString scratch;
    for (const CleanerItemPtr& item : items) {
        const QStringView ext = extensionView(item->name(), scratch);
        // Names without a dot, or ending in one, give an empty extension and get no chip.
        if (ext.isEmpty()) continue;
        const auto it = index.constFind(ext);
        if (it != index.constEnd()) {
            ++counts[*it].second;
        } else {
            // The key is stored as an owned copy and the index views that copy, not `scratch` or
            // the item's name, so the key outlives the next call.
            counts.emplace_back(ext.toString(), 1);
            index.insert(QStringView(counts.back().first), counts.size() - 1);
        }
    }
    // The sort runs by count only and is stable, so ties keep first-seen order: a.log, b.txt,
    // c.log, d.txt, e.gz give log 2, txt 2, gz 1.
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // The cut comes after sorting, so the eight most frequent extensions survive, not the first
    // eight seen.
    if (counts.size() > kMaxChips) counts.resize(kMaxChips);
    return counts;
}

std::vector<QString> CleanerDetailView::uniqueExtensions(const Items& items)
{
    std::vector<QString> names;
    for (auto& [ext, count] : extensionCounts(items)) names.push_back(ext);
    return names;
}

int64_t CleanerDetailView::countForExtension(const Items& items, const QString& extension)
{
    // Each name is lowered into a fresh copy; passing "" counts names that have no extension or
    // end in a dot.
    return std::count_if(items.begin(), items.end(),
                         [&](const CleanerItemPtr& item) { return extensionOf(item->name()) == extension; });
}

// --- the pane ------------------------------------------------------------------------------------

CleanerDetailView::CleanerDetailView(CleanerCategoryPtr category, std::function<void()> onItemToggle, QWidget* parent)
    : QWidget(parent), onItemToggle_(std::move(onItemToggle))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header is built first because buildHeader creates the labels, buttons and search field
    // that categoryChanged later writes to.
    column->addWidget(buildHeader());

    // A one-pixel horizontal gradient from the category colour at half opacity to transparent; it
    // draws nothing without a category.
    rule_ = new Painted([this](QPainter& p, const QRectF& r) {
        if (!category_) return;
        const QColor color = category_->iconColor();
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, SystemColors::opacity(color, 0.5));
        g.setColorAt(0.5, SystemColors::opacity(color, 0.1));
        g.setColorAt(1, Qt::transparent);
        p.fillRect(r, g);
    });
    rule_->setFixedHeight(1);
    column->addWidget(rule_);

    // Page 0 is the empty-state message and page 1 is the list; refreshItems picks between them.
    itemsArea_ = new QStackedWidget;
    empty_ = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new Painted(
        [](QPainter& p, const QRectF& r) {
            Symbols::paint(p, r.center(), QStringLiteral("checkmark.circle"), 36, SystemColors::opacity(ColorPalette::success(), 0.6));
        },
        Symbols::size(36).toSize());
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(label(kEmptyText, AppFonts::font(13), ColorPalette::subtleText()), 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    // Row toggles go through itemToggled, so the select-all label is refreshed and the owner is
    // told, just as for toggleAll.
    list_ = new CleanerItemList([this] { itemToggled(); });
    itemsArea_->addWidget(empty_);
    itemsArea_->addWidget(list_);
    column->addWidget(itemsArea_, 1);

    // This call comes last so every widget exists; category_ starts null, so any non-null category
    // passes setCategory's equality check and fills the pane.
    setCategory(std::move(category));
}

QWidget* CleanerDetailView::buildHeader()
{
    header_ = new Painted([](QPainter& p, const QRectF& r) { p.fillRect(r, ColorPalette::surface()); });
    auto* column = new QVBoxLayout(header_);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* title = new QHBoxLayout;
    title->setSpacing(12);
    icon_ = new Painted(
        [this](QPainter& p, const QRectF& r) {
            if (!category_) return;
            const QColor color = category_->iconColor();
            // The glow fades from a quarter of the category colour at the centre to transparent 24
            // units out, clipped to the 44-unit circle.
            QRadialGradient g(r.center(), 24);
            g.setColorAt(0, SystemColors::opacity(color, 0.25));
            g.setColorAt(1, Qt::transparent);
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(r);
            Symbols::paint(p, r.center(), category_->iconName(), 20, color);
        },
        QSize(44, 44));
    title->addWidget(icon_);
    auto* nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(3);
    name_ = label({}, AppFonts::font(16, QFont::Bold), ColorPalette::primaryText());
    nameBlock->addWidget(name_);
    auto* facts = new QHBoxLayout;
    facts->setSpacing(8);
    count_ = label({}, AppFonts::font(11), ColorPalette::subtleText());
    dot_ = label(kSeparator, AppFonts::font(13), SystemColors::opacity(ColorPalette::subtleText(), 0.5));
    size_ = label({}, AppFonts::font(11, QFont::DemiBold), ColorPalette::subtleText());
    facts->addWidget(count_);
    facts->addWidget(dot_);
    facts->addWidget(size_);
    facts->addStretch(1);
    nameBlock->addLayout(facts);
    title->addLayout(nameBlock, 1);
    selectButton_ = new CleanerPaintedButton(
        [this] {
            const QFontMetricsF fm(selectFont());
            // The width follows the current label, so "Select All" and "Deselect All" give buttons
            // of different widths, with 12 units of padding on each side and 5 above and below.
            return QSizeF(12 + fm.horizontalAdvance(selectAllLabel()) + 12, 5 + fm.height() + 5);
        },
        [this](QPainter& p, const QRectF& r) {
            if (!category_) return;
            const QColor color = category_->iconColor();
            p.setPen(QPen(SystemColors::opacity(color, 0.4), 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(Shapes::capsule(Shapes::strokeRect(r, 1)));
            p.setFont(selectFont());
            p.setPen(color);
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, selectAllLabel());
        },
        [this] { toggleAll(); });
    title->addWidget(selectButton_);
    column->addLayout(title);

    description_ = new TextBlock({}, AppFonts::font(12), ColorPalette::subtleText());
    description_->setLineSpacing(kTextLineSpacing);
    column->addWidget(description_);

    details_ = new Painted([this](QPainter& p, const QRectF& r) {
        if (!category_) return;
        const QColor color = category_->iconColor();
        p.fillPath(Shapes::continuousRoundedRect(r, 8), SystemColors::opacity(color, 0.06));
        p.setPen(QPen(SystemColors::opacity(color, 0.12), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), 7.5));
    });
    auto* detailsColumn = new QVBoxLayout(details_);
    detailsColumn->setContentsMargins(10, 10, 10, 10);
    detailsColumn->setSpacing(8);
    auto* detailsTitle = new QHBoxLayout;
    detailsTitle->setSpacing(6);
    detailsIcon_ = new Painted(
        [this](QPainter& p, const QRectF& r) {
            if (category_) Symbols::paint(p, r.center(), QStringLiteral("info.circle.fill"), 11, category_->iconColor());
        },
        Symbols::size(11).toSize());
    detailsTitle->addWidget(detailsIcon_);
    detailsTitle->addWidget(label(kDetailsTitle, AppFonts::font(11, QFont::DemiBold), ColorPalette::primaryText()));
    detailsTitle->addStretch(1);
    detailsColumn->addLayout(detailsTitle);
    safety_ = new TextBlock({}, AppFonts::font(11), ColorPalette::secondaryText());
    safety_->setLineSpacing(kTextLineSpacing);
    detailsColumn->addWidget(safety_);
    regeneration_ = new TextBlock({}, AppFonts::font(11), ColorPalette::subtleText());
    detailsColumn->addWidget(regeneration_);
    // The details box starts hidden; toggleLearnMore shows it and slides it in.
    details_->setVisible(false);
    column->addWidget(details_);

    detailsButton_ = new CleanerPaintedButton(
        [this] {
            const QFontMetricsF fm(detailsButtonFont());
            const QString text = showLearnMore_ ? kHideDetails : kShowDetails;
            // The symbol's width plus a 4-unit gap plus the label; the painter below uses the same
            // offsets, so the text starts right after the symbol.
            return QSizeF(Symbols::size(10).width() + 4 + fm.horizontalAdvance(text), std::max(fm.height(), Symbols::size(10).height()));
        },
        [this](QPainter& p, const QRectF& r) {
            if (!category_) return;
            const QColor color = SystemColors::opacity(category_->iconColor(), 0.7);
            const double symbol = Symbols::size(10).width();
            // The symbol is centred half its width from the left edge, so it fills the space the
            // size hint reserved for it.
            Symbols::paint(p, QPointF(r.left() + symbol / 2, r.center().y()),
                           showLearnMore_ ? QStringLiteral("chevron.up") : QStringLiteral("checkmark.shield"), 10, color);
            p.setFont(detailsButtonFont());
            p.setPen(color);
            p.drawText(r.adjusted(symbol + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       showLearnMore_ ? kHideDetails : kShowDetails);
        },
        [this] { toggleLearnMore(); });
    column->addWidget(detailsButton_, 0, Qt::AlignLeft);

    auto* chipScroll = new QScrollArea;
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    chipScroll->viewport()->setAutoFillBackground(false);
    auto* chipContent = new QWidget;
    chipRow_ = new QHBoxLayout(chipContent);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(6);
    // The trailing stretch keeps the chips packed to the left; rebuildChips inserts each chip
    // before it, at the index of the chips already added.
    chipRow_->addStretch(1);
    chipScroll->setWidget(chipContent);
    chipContent->setAutoFillBackground(false);  // setWidget turns it on; the header shows through
    const QFontMetricsF chipFm(chipFont(true));
    // The strip's height uses the demi-bold in-force font, so chips can change weight without the
    // strip changing height; for example, a font height of 14 gives ceil(2 × 5 + 14) = 24.
    chipScroll->setFixedHeight(static_cast<int>(std::ceil(2 * kChipPadV + chipFm.height())));
    chipStrip_ = chipScroll;
    column->addWidget(chipStrip_);

    auto* field = new Painted([](QPainter& p, const QRectF& r) {
        p.fillPath(Shapes::continuousRoundedRect(r, 8), SystemColors::opacity(Qt::white, 0.05));
        p.setPen(QPen(SystemColors::opacity(Qt::white, 0.08), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), 7.5));
    });
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(8, 8, 8, 8);
    fieldRow->setSpacing(8);
    fieldRow->addWidget(new Painted(
        [](QPainter& p, const QRectF& r) {
            Symbols::paint(p, r.center(), QStringLiteral("magnifyingglass"), 11, ColorPalette::subtleText());
        },
        Symbols::size(11).toSize()));
    search_ = new QLineEdit;
    search_->setFrame(false);
    search_->setPlaceholderText(kPlaceholder);
    search_->setFont(AppFonts::font(12));
    // Turns off the macOS focus ring, which would otherwise draw outside the painted rounded
    // field.
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette pal = search_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, ColorPalette::primaryText());
    pal.setColor(QPalette::PlaceholderText, ColorPalette::subtleText());
    search_->setPalette(pal);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    // No loop forms here: setSearchText returns early when the text is unchanged and only writes
    // the field when it differs.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearchText(text); });
    fieldRow->addWidget(search_, 1);
    clear_ = new CleanerPaintedButton([] { return Symbols::size(12); },
                                      [](QPainter& p, const QRectF& r) {
                                          Symbols::paint(p, r.center(), QStringLiteral("xmark.circle.fill"), 12, ColorPalette::subtleText());
                                      },
                                      [this] { setSearchText({}); });
    clear_->setVisible(false);
    fieldRow->addWidget(clear_);
    column->addWidget(field);
    return header_;
}

void CleanerDetailView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), paneBackground()); }

void CleanerDetailView::setCategory(CleanerCategoryPtr category)
{
    // The same pointer again does nothing, so the search, the chip in force and the scroll
    // position stay as they are.
    if (category == category_) return;
    // The old category's signal is cut before replacing it, so a change in that category can no
    // longer refresh this pane.
    disconnect(watch_);
    category_ = std::move(category);
    if (category_) watch_ = connect(category_.get(), &CleanerCategory::changed, this, [this] { categoryChanged(false); });
    categoryChanged(true);
}

void CleanerDetailView::categoryChanged(bool newCategory)
{
    if (!category_) return;
    // Name, description, safety and regeneration texts, and the size colour, depend only on which
    // category is shown, so they are set only when it changes.
    if (newCategory) {
        name_->setText(category_->name());
        description_->setText(category_->description());
        safety_->setText(CleanerCategory::safetyExplanation(category_->type()));
        regeneration_->setText(CleanerCategory::regenerationInfo(category_->type()));
        setLabelColor(size_, category_->iconColor());
    }
    // A change that leaves the item generation alone, such as a toggled check mark, skips the pass
    // over the items and only refreshes the header.
    if (newCategory || category_->itemsGeneration() != seenItems_) {
        seenItems_ = category_->itemsGeneration();
        sizeText_ = ByteFormatter::format(category_->totalSize());
        rebuildChips();
        // The list is sent to the top only for a newly shown category; a refresh of the same
        // category keeps the scroll position.
        refreshItems(newCategory);
    }
    refreshHeader();
    update();
    header_->update();
}

void CleanerDetailView::refreshHeader()
{
    count_->setText(countText());
    size_->setText(sizeText());
    selectButton_->refresh();
    detailsButton_->refresh();
    icon_->update();
    detailsIcon_->update();
    details_->update();
    rule_->update();
}

QString CleanerDetailView::countText() const
{
    // Counts every item, whatever the filters keep; without a category the text is empty.
    return category_ ? kItemsFormat.arg(static_cast<qlonglong>(category_->items().size())) : QString();
}

// Cached by categoryChanged, so reading it does not re-format the bytes each time.
QString CleanerDetailView::sizeText() const { return sizeText_; }

QString CleanerDetailView::selectAllLabel() const
{
    if (!category_) return kDeselectAll;
    const auto& items = category_->items();
    // all_of is true for an empty list, so a category with no items shows "Deselect All".
    const bool all = std::all_of(items.begin(), items.end(), [](const CleanerItemPtr& item) { return item->isSelected(); });
    return all ? kDeselectAll : kSelectAll;
}

void CleanerDetailView::rebuildChips()
{
    const Items& items = category_->items();
    const auto extensions = extensionCounts(items);

    for (CleanerPaintedButton* chip : chipButtons_) {
        chip->hide();
        chip->deleteLater();  // a chip's own click may be what rebuilds the row
    }
    chipButtons_.clear();
    // With no extensions the strip hides; chips then reports nothing.
    chipStrip_->setVisible(!extensions.empty());
    if (extensions.empty()) {
        // Without a chip row there is no "All" to go back to: a chip in force would keep the list
        // empty for good.
        selectedExtension_.reset();
        return;
    }

    const auto addChip = [this](const QString& text, std::optional<QString> ext, int64_t count) {
        const QString countText = QString::number(count);
        // The "All" chip carries nullopt, so it is the one in force while no extension is chosen.
        auto inForce = [this, ext] { return selectedExtension_ == ext; };
        auto* chip = new CleanerPaintedButton(
            [text, countText, inForce] {
                const QFontMetricsF fm(chipFont(inForce()));
                const QFontMetricsF cm(chipCountFont());
                // Outer padding, label, gap, count pill with its own padding, outer padding: a
                // 30-unit label and a 10-unit count give 10+30+4+5+10+5+10 = 74. The width changes
                // when the chip switches between normal and demi-bold.
                return QSizeF(kChipPadH + fm.horizontalAdvance(text) + kChipSpacing + kCountPadH + cm.horizontalAdvance(countText) +
                                  kCountPadH + kChipPadH,
                              kChipPadV + std::max(fm.height(), cm.height() + 2 * kCountPadV) + kChipPadV);
            },
            [this, text, countText, inForce](QPainter& p, const QRectF& r) {
                const bool on = inForce();
                const QColor color = category_->iconColor();
                const QColor content = on ? color : ColorPalette::secondaryText();
                p.fillPath(Shapes::capsule(r), on ? SystemColors::opacity(color, 0.12) : SystemColors::opacity(Qt::white, 0.04));
                p.setPen(QPen(on ? SystemColors::opacity(color, 0.3) : SystemColors::opacity(Qt::white, 0.08), 1));
                p.setBrush(Qt::NoBrush);
                p.drawPath(Shapes::capsule(Shapes::strokeRect(r, 1)));
                const QFontMetricsF fm(chipFont(on));
                const QFontMetricsF cm(chipCountFont());
                double x = r.left() + kChipPadH;
                p.setFont(chipFont(on));
                p.setPen(content);
                p.drawText(QRectF(x, r.top(), fm.horizontalAdvance(text) + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
                x += fm.horizontalAdvance(text) + kChipSpacing;
                // The count pill starts after the label and the gap, is centred vertically, and is
                // as wide as the size hint allowed for it.
                const QRectF pill(x, r.center().y() - cm.height() / 2 - kCountPadV, 2 * kCountPadH + cm.horizontalAdvance(countText),
                                  cm.height() + 2 * kCountPadV);
                p.fillPath(Shapes::capsule(pill), on ? SystemColors::opacity(color, 0.3) : SystemColors::opacity(Qt::white, 0.08));
                p.setFont(chipCountFont());
                p.drawText(pill, Qt::AlignCenter, countText);
            },
            [this, ext] { chooseExtension(ext); });
        // The label and count are kept as properties so chips() can read them back without
        // recomputing.
        chip->setProperty("chipLabel", text);
        chip->setProperty("chipCount", QVariant::fromValue<qlonglong>(count));
        chipRow_->insertWidget(static_cast<int>(chipButtons_.size()), chip);
        chipButtons_.push_back(chip);
    };
    // The "All" count includes items without an extension, so it can exceed the sum of the other
    // chips.
    addChip(kAllChip, std::nullopt, static_cast<int64_t>(items.size()));
    for (const auto& [ext, count] : extensions) addChip(QStringLiteral(".") + ext, ext, count);
}

std::vector<std::pair<QString, int64_t>> CleanerDetailView::chips() const
{
    std::vector<std::pair<QString, int64_t>> shown;
    // isVisibleTo(this) asks only whether the pane would show the strip, so this answers even
    // before the pane is on screen.
    if (!chipStrip_->isVisibleTo(this)) return shown;
    for (const CleanerPaintedButton* chip : chipButtons_)
        shown.emplace_back(chip->property("chipLabel").toString(), chip->property("chipCount").toLongLong());
    return shown;
}

void CleanerDetailView::refreshItems(bool toTop)
{
    if (!category_) return;
    const Items& items = category_->items();
    // Filtering comes before sorting, so only the kept items are sorted.
    Items shown = sortedItems(filteredItems(items, selectedExtension_, searchText_));
    // Every row measures against the category's largest item, whatever the filters keep.
    const uint64_t maxSize = items.empty() ? 1 : items.front()->size();
    const bool empty = shown.empty();
    list_->setItems(std::move(shown), category_->iconColor(), maxSize, toTop);
    itemsArea_->setCurrentWidget(empty ? empty_ : static_cast<QWidget*>(list_));
}

bool CleanerDetailView::showsEmptyState() const { return itemsArea_->currentWidget() == empty_; }

bool CleanerDetailView::showsClearButton() const { return clear_->isVisibleTo(this); }

void CleanerDetailView::setSearchText(const QString& text)
{
    if (text == searchText_) return;
    searchText_ = text;
    // The field is written only when it differs, so typing does not reset the cursor.
    if (search_->text() != text) search_->setText(text);
    clear_->setVisible(!text.isEmpty());
    refreshItems(false);
}

void CleanerDetailView::chooseExtension(const std::optional<QString>& extension)
{
    // Clicks are ignored while a cleanup is running, and clicking the chip already in force does
    // nothing.
    if (locked_ || extension == selectedExtension_) return;
    // The chips and the list dissolve into their new look together.
    CrossfadeOverlay::crossfade(chipStrip_, chipMotion(), [this, &extension] {
        selectedExtension_ = extension;
        // Each chip is refreshed so its in-force test, font weight and colours are read again.
        for (CleanerPaintedButton* chip : chipButtons_) chip->refresh();
    });
    CrossfadeOverlay::crossfade(itemsArea_, chipMotion(), [this] { refreshItems(false); });
}

void CleanerDetailView::toggleLearnMore()
{
    showLearnMore_ = !showLearnMore_;
    // The box comes down from above its place as it fades in, and goes back up as it fades out.
    details_->setGraphicsEffect(nullptr);  // an entrance still under way is not part of the picture
    // Leaving moves the box up by its full height while it fades out.
    if (!showLearnMore_) LeavingPicture::leave(details_, detailsMotion(), -details_->height());
    details_->setVisible(showLearnMore_);
    if (showLearnMore_) {
        const QMargins margins = header_->layout()->contentsMargins();
        const int width = header_->width() - margins.left() - margins.right();
        // The slide distance is the box's height at the header's inner width: for example, a
        // 400-wide header with 16-unit margins gives the height at width 368.
        SlideFadeEffect::enter(details_, detailsMotion(), -details_->heightForWidth(width));
    }
    // The button's label and symbol switch between showing and hiding the details.
    detailsButton_->refresh();
}

void CleanerDetailView::setLocked(bool locked)
{
    locked_ = locked;
    // The list receives the lock itself; the select-all button and the chips check locked_ here.
    list_->setLocked(locked);
}

void CleanerDetailView::toggleAll()
{
    if (!category_ || locked_) return;
    // The category flips every item; itemToggled then updates the button label and tells the
    // owner.
    category_->toggleAll();
    itemToggled();
}

void CleanerDetailView::itemToggled()
{
    selectButton_->refresh();
    // The owner's callback may be empty, so it is tested before the call.
    if (onItemToggle_) onItemToggle_();
}
