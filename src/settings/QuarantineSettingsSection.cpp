/*
 * Builds the Quarantine tab: a card with a minus, number and plus stepper for the purge period and
 * a row of preset day chips, followed by a blue info box. Every control reads and writes
 * AppSettings::quarantinePurgeDays directly. The stepper keeps its own steps within kMinDays to
 * kMaxDays, while a chip sets its preset outright. When AppSettings emits changed, refresh()
 * rewrites the number label and repaints the chips, so the chip equal to the stored value is drawn
 * as selected.
 */
#include "settings/QuarantineSettingsSection.h"

#include "foundation/AppSettings.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/PaintedButton.h"
#include "kit/PlainLabel.h"
#include "kit/Shapes.h"
#include "kit/SymbolView.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"
#include "settings/SettingsComponents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace SettingsComponents;
using SystemColors::opacity;

namespace {
const QString kDescription = QStringLiteral("Deleted files go to quarantine first, giving you time to restore them.");
const QString kPeriodTitle = QStringLiteral("Auto-Purge After");
const QString kPeriodSubtitle = QStringLiteral("Files in quarantine are permanently deleted after this period");
const QString kUnit = QStringLiteral("days");
const QString kInfo = QStringLiteral("Quarantine stores files in ~/.Tarnby_Quarantine/. Files can be restored to their "
                                     "original location within the auto-purge period.");

// Makes a 22 px round button that draws the named symbol. The symbol is captured by value, so the
// painter outlives the caller's string, and a pressed button is drawn at 70% opacity.
PaintedButton* stepButton(const QString& symbol, std::function<void()> action)
{
    return new PaintedButton(QSize(22, 22), [symbol](QPainter& p, const QRectF& r, PaintedButton::State state) {
        if (state.pressed) p.setOpacity(0.7);
        p.setPen(Qt::NoPen);
        p.setBrush(opacity(Qt::white, 0.06));
        p.drawEllipse(r);
        Symbols::paint(p, r.center(), symbol, 10, ColorPalette::primaryText());
    }, std::move(action));
}

// The info box: the symbol and the note on a blue-tinted rounded panel.
class InfoBox : public QWidget {
public:
    // The symbol stays vertically centred, and the note gets stretch 1, so it takes the width the
    // symbol leaves.
    InfoBox()
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(8);
        layout->addWidget(new SymbolView(QStringLiteral("info.circle"), 11, opacity(SystemColors::blue(), 0.6)), 0,
                          Qt::AlignVCenter);
        layout->addWidget(new TextBlock(kInfo, AppFonts::font(10), opacity(ColorPalette::subtleText(), 0.5)), 1);
    }

protected:
    // Paints only the tinted panel; the symbol and text are child widgets drawn on top of it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = Shapes::continuousRoundedRect(Shapes::strokeRect(QRectF(rect()), 1), 8);
        p.fillPath(shape, opacity(SystemColors::blue(), 0.04));
        p.setPen(QPen(opacity(SystemColors::blue(), 0.08), 1));
        p.drawPath(shape);
    }
};
}  // namespace

QuarantineSettingsSection::QuarantineSettingsSection(AppSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);
    stack->addWidget(sectionHeader(kTitle, QStringLiteral("shield.lefthalf.filled"), SystemColors::orange()));
    stack->addWidget(descriptionLine(kDescription));

    minus_ = stepButton(QStringLiteral("minus"), [this] {
        // Steps down only from 2 or more (kMinDays + 1). For example, 7 becomes 6, while a stored
        // 1, or any value below it, is left unchanged.
        if (const int64_t days = settings_.quarantinePurgeDays(); days >= kMinDays + 1) settings_.setQuarantinePurgeDays(days - 1);
    });
    plus_ = stepButton(QStringLiteral("plus"), [this] {
        // Steps up only below 90. For example, 89 becomes 90, while 90, or any value above it, is
        // left unchanged.
        if (const int64_t days = settings_.quarantinePurgeDays(); days < kMaxDays) settings_.setQuarantinePurgeDays(days + 1);
    });
    value_ = plainLabel(QString(), AppFonts::font(18, QFont::Bold), SystemColors::orange());
    // A fixed width keeps the stepper from shifting when the number goes from one digit to two.
    value_->setFixedWidth(36);
    value_->setAlignment(Qt::AlignCenter);
    QWidget* stepper = row({minus_, value_, plus_, plainLabel(kUnit, AppFonts::font(11), ColorPalette::subtleText())}, 4);
    QWidget* period = row({titleColumn(kPeriodTitle, kPeriodSubtitle), nullptr, stepper}, 8);

    QList<QWidget*> chipRow;
    // Each chip captures its own preset. It counts as selected when the stored days equal that
    // preset and sets that preset when clicked.
    for (const int64_t days : kPresets) {
        PaintedButton* chip = presetChip(QStringLiteral("%1d").arg(days), SystemColors::orange(),
                                         [this, days] { return settings_.quarantinePurgeDays() == days; },
                                         [this, days] { settings_.setQuarantinePurgeDays(days); });
        chips_.push_back(chip);
        chipRow << chip;
    }
    chipRow << nullptr;
    Panel* card = settingsCard({period, row(chipRow, 6)});
    card->column()->setSpacing(12);
    stack->addWidget(card);
    stack->addWidget(new InfoBox);

    connect(&settings_, &AppSettings::changed, this, &QuarantineSettingsSection::refresh);
    refresh();
}

// Returns the label as of the last refresh(), not the setting itself.
QString QuarantineSettingsSection::shownDays() const { return value_->text(); }

// Compares the setting with the preset directly. An index of 4 or more makes at() throw
// std::out_of_range.
bool QuarantineSettingsSection::isChipSelected(size_t index) const
{
    return settings_.quarantinePurgeDays() == kPresets.at(index);
}

// The chips work out their selection in their own callbacks, so update() is enough to repaint them
// with the new state.
void QuarantineSettingsSection::refresh()
{
    value_->setText(QString::number(settings_.quarantinePurgeDays()));
    for (PaintedButton* chip : chips_) chip->update();
}
