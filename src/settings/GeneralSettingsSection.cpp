/*
 * Builds the General tab from cards: three toggles, an old-file age picker, the photo analysis
 * cache size with a Clear button, and the excluded-folders list with an Add Folder button.
 * Controls are bound to AppSettings through closures, and refresh re-reads them on every
 * AppSettings::changed, rebuilding the folder rows only when the stored paths differ from those
 * shown. The cache size is read on a pool thread each time the tab is shown by the app or Clear is
 * pressed, and a generation counter lets only the latest read update the subtitle. Folder choice
 * goes through the injected FolderPicker; paths that cannot be stored raise a warning box, one at
 * a time.
 */
#include "settings/GeneralSettingsSection.h"

#include "foundation/AppSettings.h"
#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "foundation/MainThread.h"
#include "foundation/Paths.h"
#include "kit/AppFonts.h"
#include "kit/PaintedButton.h"
#include "kit/PlainLabel.h"
#include "kit/Shapes.h"
#include "kit/SymbolView.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "settings/FolderPicker.h"
#include "settings/PopUpPicker.h"
#include "settings/SettingsComponents.h"
#include "similarphotos/FeaturePrintCache.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QShowEvent>
#include <QTextDocument>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace SettingsComponents;
using SystemColors::opacity;

namespace {
const QString kBinaryTitle = QStringLiteral("Binary Units (KiB, MiB, GiB)");
const QString kBinarySubtitle = QStringLiteral("Use 1024-based sizes instead of 1000-based");
const QString kHiddenTitle = QStringLiteral("Show Hidden Files");
const QString kHiddenSubtitle = QStringLiteral("Include dotfiles and system hidden files in scan results");
const QString kLoginTitle = QStringLiteral("Launch at Login");
const QString kLoginSubtitle = QStringLiteral("Start Mirel's Reradaz automatically when you log in");
const QString kAgeTitle = QStringLiteral("\"Old\" File Age");
const QString kAgeSubtitle = QStringLiteral("How old Downloads and Screenshots must be to appear in Smart Clean");
const QString kCacheTitle = QStringLiteral("Photo Analysis Cache");
const QString kExclusionsTitle = QStringLiteral("Excluded Folders");
const QString kExclusionsSubtitle = QStringLiteral("Smart Clean, Duplicates and Large Files will never touch these locations");

// The common card look; every card in this tab is built from it.
Panel* cardFrame() { return new Panel({12, opacity(Qt::white, 0.03), opacity(Qt::white, 0.06), 14, 10}); }

// One stored path on one line, its middle elided when too long; plain text.
class PathLabel : public QWidget {
public:
    explicit PathLabel(const QString& path) : path_(path)
    {
        // Ignored horizontally so a long path never widens its row; the label takes whatever width
        // it gets and elides.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The tooltip holds the full path; convertFromPlainText escapes it, so markup characters
        // in a path show literally.
        setToolTip(Qt::convertFromPlainText(path));
    }
    // Prefers the full path's width but may shrink to zero, since painting elides.
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(path_), QFontMetrics(font()).height()}; }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).height()}; }
    const QString& path() const { return path_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(ColorPalette::secondaryText());
        // ElideMiddle keeps both the start of the path and its last folder name visible around the
        // ellipsis.
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(path_, Qt::ElideMiddle, width()));
    }

private:
    QString path_;
};

// A folder row: the folder symbol, the path and the remove button on a faint rounded rectangle.
class FolderRow : public QWidget {
public:
    FolderRow(const QString& path, std::function<void()> remove)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 6, 10, 6);
        layout->setSpacing(8);
        layout->addWidget(new SymbolView(QStringLiteral("folder.fill"), 10, opacity(ColorPalette::subtleText(), 0.5)));
        auto* label = new PathLabel(path);
        label->setFont(AppFonts::font(11));
        layout->addWidget(label, 1);
        // The button is the 12-point symbol's size plus 1 px on each side.
        const QSize side = Symbols::size(12).toSize() + QSize(2, 2);
        removeButton = new PaintedButton(side, [](QPainter& p, const QRectF& r, PaintedButton::State state) {
            // The pressed state only dims the symbol to 70%.
            if (state.pressed) p.setOpacity(0.7);
            Symbols::paint(p, r.center(), QStringLiteral("xmark.circle.fill"), 12, opacity(ColorPalette::subtleText(), 0.5));
        }, std::move(remove));
        removeButton->setToolTip(GeneralSettingsSection::kRemoveTooltip);
        layout->addWidget(removeButton);
    }
    // Public so removeButtons can collect it from each row.
    PaintedButton* removeButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), 6), opacity(Qt::white, 0.03));
    }
};
}  // namespace

GeneralSettingsSection::GeneralSettingsSection(AppSettings& settings, FolderPicker& picker, QWidget* parent)
    : QWidget(parent), settings_(settings), picker_(picker)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);
    stack->addWidget(sectionHeader(kTitle, QStringLiteral("gearshape"), SystemColors::blue()));
    stack->addWidget(descriptionLine(kDescription));

    struct Switch {
        const char* icon;
        QColor color;
        // References to the file-scope strings, which outlive the table and the toggles built from
        // it.
        const QString& title;
        const QString& subtitle;
        // Plain functions, not member-function pointers: g++ 12 with -fsanitize=address,undefined
        // miscompiles the call through a captured member-function pointer (a bad shadow read).
        bool (*get)(const AppSettings&);
        void (*set)(AppSettings&, bool);
    };
    const Switch switches[] = {
        {"number.square.fill", SystemColors::blue(), kBinaryTitle, kBinarySubtitle,
         [](const AppSettings& a) { return a.useBinaryUnits(); }, [](AppSettings& a, bool on) { a.setUseBinaryUnits(on); }},
        {"eye.fill", SystemColors::purple(), kHiddenTitle, kHiddenSubtitle,
         [](const AppSettings& a) { return a.showHiddenFiles(); }, [](AppSettings& a, bool on) { a.setShowHiddenFiles(on); }},
        {"power", SystemColors::green(), kLoginTitle, kLoginSubtitle,
         [](const AppSettings& a) { return a.launchAtLogin(); }, [](AppSettings& a, bool on) { a.setLaunchAtLogin(on); }},
    };
    for (const Switch& s : switches) {
        // Each ToggleRow captures this and the function pointers by value, not the Switch, so the
        // table may go out of scope after the loop.
        auto* toggle = new ToggleRow(nullptr, s.color,
                                     {[this, get = s.get] { return get(settings_); },
                                      [this, set = s.set](bool on) { set(settings_, on); }});
        switches_.push_back(toggle);
        stack->addWidget(settingCard(QString::fromLatin1(s.icon), s.color, s.title, s.subtitle, toggle));
    }

    // Option values are days.
    agePicker_ = new PopUpPicker({{QStringLiteral("7 days"), 7}, {QStringLiteral("14 days"), 14},
                                  {QStringLiteral("30 days"), 30}, {QStringLiteral("90 days"), 90}},
                                 110, [this] { return settings_.oldFileAgeDays(); },
                                 [this](int64_t days) { settings_.setOldFileAgeDays(days); });
    stack->addWidget(settingCard(QStringLiteral("calendar.badge.clock"), SystemColors::yellow(), kAgeTitle, kAgeSubtitle,
                                 agePicker_));

    // Clear starts a read with clearFirst set, so the clearing and the new measurement run in one
    // pool task.
    clear_ = labelButton(kClear, [] {
        ButtonLook look;
        look.font = AppFonts::font(11, QFont::Medium);
        look.textColor = ColorPalette::secondaryText();
        look.padH = 12;
        look.padV = 5;
        look.fill = opacity(Qt::white, 0.06);
        return look;
    }, [this] { readCacheSize(true); });
    QWidget* cacheCard = settingCard(QStringLiteral("photo.stack"), SystemColors::pink(), kCacheTitle, QString(), clear_);
    // Keeps the card's label with the object name "subtitle" so showCacheSize can change its text
    // later.
    cacheSubtitle_ = cacheCard->findChild<QLabel*>(QStringLiteral("subtitle"));
    stack->addWidget(cacheCard);

    Panel* exclusions = cardFrame();
    addFolder_ = labelButton(kAddFolder, [] {
        ButtonLook look;
        look.font = AppFonts::font(11, QFont::Medium);
        look.textColor = SystemColors::orange();
        look.padH = 10;
        look.padV = 5;
        look.symbol = QStringLiteral("plus");
        look.symbolPoints = 10;
        look.gap = 4;
        look.fill = opacity(SystemColors::orange(), 0.15);
        return look;
    }, [this] { addExclusion(); });
    exclusions->column()->addWidget(row({badge([] { return QStringLiteral("folder.badge.minus"); },
                                               [] { return SystemColors::orange(); }, 15, BadgeShape::roundedSquare),
                                         titleColumn(kExclusionsTitle, kExclusionsSubtitle), nullptr, addFolder_},
                                        14));
    folderList_ = new QWidget;
    folderColumn_ = new QVBoxLayout(folderList_);
    folderColumn_->setContentsMargins(0, 0, 0, 0);
    folderColumn_->setSpacing(4);
    exclusions->column()->addWidget(folderList_);
    stack->addWidget(exclusions);

    connect(&settings_, &AppSettings::changed, this, &GeneralSettingsSection::refresh);
    // Fills the subtitle with size 0 and disables Clear until the first read, which starts when
    // the tab is shown.
    showCacheSize();
    refresh();
}

QWidget* GeneralSettingsSection::settingCard(const QString& icon, const QColor& color, const QString& title,
                                             const QString& subtitle, QWidget* control)
{
    Panel* card = cardFrame();
    card->column()->addWidget(row({badge([icon] { return icon; }, [color] { return color; }, 15, BadgeShape::roundedSquare),
                                   titleColumn(title, subtitle), nullptr, control},
                                  14));
    return card;
}

// kCacheSubtitle followed by the formatted size; while a read is pending the size is 0.
QString GeneralSettingsSection::cacheSubtitle() const { return kCacheSubtitle + ByteFormatter::format(cacheSize_); }

QStringList GeneralSettingsSection::shownFolders() const { return shownPaths_; }

std::vector<PaintedButton*> GeneralSettingsSection::removeButtons() const
{
    std::vector<PaintedButton*> buttons;
    for (int i = 0; i < folderColumn_->count(); ++i)
        if (auto* row = dynamic_cast<FolderRow*>(folderColumn_->itemAt(i)->widget())) buttons.push_back(row->removeButton);
    return buttons;
}

void GeneralSettingsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only non-spontaneous shows, those caused by the app showing the widget rather than by the
    // window system, start a read.
    if (!event->spontaneous()) readCacheSize(false);
}

void GeneralSettingsSection::readCacheSize(bool clearFirst)
{
    // Each read takes a new generation; a reply carrying an older number was overtaken by a newer
    // read.
    const uint64_t generation = ++generation_;
    // Shown as 0 with Clear disabled until the reply arrives.
    cacheSize_ = 0;
    reading_ = true;
    showCacheSize();
    // Handed to the tab: when the tab goes first, its answer goes nowhere.
    MainThread::offMain(
        *QThreadPool::globalInstance(), this,
        [clearFirst] {
            // Runs on the pool thread: clearing first, then measuring, so the reported size is the
            // size after the clear.
            if (clearFirst) FeaturePrintCache::clear();
            return FeaturePrintCache::currentSize();
        },
        [this, generation](uint64_t size) {
            // A read that finishes after a newer one started is dropped, so the subtitle never
            // goes back to a stale size.
            if (generation != generation_) return;
            cacheSize_ = size;
            reading_ = false;
            showCacheSize();
            // Emitted only for the current read, after the subtitle and button reflect it.
            emit cacheSizeRead();
        });
}

void GeneralSettingsSection::showCacheSize()
{
    cacheSubtitle_->setText(cacheSubtitle());
    // Clear is enabled only when no read is pending and the cache is not empty.
    clear_->setEnabled(!reading_ && cacheSize_ > 0);
    clear_->update();
}

void GeneralSettingsSection::addExclusion()
{
    // Blocks until the picker returns; nullopt means cancelled, and nothing changes.
    const std::optional<QStringList> chosen = picker_.chooseFolders(this);
    if (!chosen) return;
    bool unstorable = false;
    for (const QString& path : *chosen) {
        // The picker gives text: a name that is not UTF-8 comes back as other bytes, and an
        // exclusion stored under them would match nothing.
        if (Paths::isDirectory(Paths::standardizePath(Paths::fromDisplay(path)))) settings_.addExcludedPath(path);
        else unstorable = true;
    }
    // No box when every path was stored, or while alert_ already holds one.
    if (!unstorable || alert_) return;
    alert_ = new QMessageBox(QMessageBox::Warning, QString(), kUnstorableFolder, QMessageBox::Ok, this);
    // PlainText so the message is never read as markup.
    alert_->setTextFormat(Qt::PlainText);
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the box and returns at once, unlike exec(); WA_DeleteOnClose frees it when it
    // is dismissed.
    alert_->open();
}

void GeneralSettingsSection::refresh()
{
    for (ToggleRow* row : switches_) row->refresh();
    agePicker_->refresh();
    // Rows are rebuilt only when the stored paths differ from the shown ones, so unrelated setting
    // changes keep the existing rows.
    if (settings_.excludedPaths() != shownPaths_) rebuildFolderRows();
}

void GeneralSettingsSection::rebuildFolderRows()
{
    while (QLayoutItem* item = folderColumn_->takeAt(0)) {
        // A row may be running its own remove click: it goes once that click has returned.
        if (QWidget* w = item->widget()) {
            // Hidden at once so the row vanishes before its deferred deletion.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    shownPaths_ = settings_.excludedPaths();
    for (const QString& path : shownPaths_)
        folderColumn_->addWidget(new FolderRow(path, [this, path] { settings_.removeExcludedPath(path); }));
    // With no exclusions the empty list is hidden, leaving only the card's title row.
    folderList_->setVisible(!shownPaths_.isEmpty());
}
