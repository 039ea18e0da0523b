/*
 * Builds the Clean Mode tab: a key button that toggles a KeyRecorderView, a reminder picker, and a
 * hold-duration block with a value label, a StepSlider and preset chips, all inside one settings
 * card. Each control reads and writes AppSettings through closures; refresh re-reads them all and
 * runs at construction, on every AppSettings::changed and whenever the recorder's recording state
 * flips. isRecordingKey_ is the only local state: it mirrors the recorder and switches the key
 * button's text and look.
 */
#include "settings/CleanModeSettingsSection.h"

#include "foundation/AppSettings.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/KeyRecorderView.h"
#include "kit/PaintedButton.h"
#include "kit/PlainLabel.h"
#include "kit/SystemColors.h"
#include "settings/PopUpPicker.h"
#include "settings/SettingsComponents.h"
#include "settings/StepSlider.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

using namespace SettingsComponents;
using SystemColors::opacity;

namespace {
const QString kDescription = QStringLiteral("Customize how Clean Mode locks your Mac for safe physical cleaning.");
const QString kKeyTitle = QStringLiteral("Deactivation Key");
const QString kKeySubtitle = QStringLiteral("Hold this key to deactivate cleaning mode");
const QString kReminderTitle = QStringLiteral("Cleaning Reminder");
const QString kReminderSubtitle = QStringLiteral("Show a reminder when it's time to physically clean your Mac");
const QString kHoldTitle = QStringLiteral("Hold Duration");
const QString kHoldSubtitle = QStringLiteral("How long to hold the key to deactivate");
const QString kNoDuration = QStringLiteral("—s");
// Durations this large or larger in magnitude are shown as kNoDuration instead of a long run of
// digits.
constexpr double kLargestShownHold = 1e9;

QLabel* endLabel(const QString& text)
{
    return plainLabel(text, AppFonts::font(9), opacity(ColorPalette::subtleText(), 0.4));
}
}  // namespace

QString CleanModeSettingsSection::holdText(double seconds)
{
    // NaN and infinities fail isfinite, and the magnitude test covers both signs; e.g. 12.9 gives
    // "12s", -2.5 gives "-2s", 1e9 gives kNoDuration.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= kLargestShownHold) return kNoDuration;
    return QStringLiteral("%1s").arg(static_cast<int64_t>(std::trunc(seconds)));
}

CleanModeSettingsSection::CleanModeSettingsSection(AppSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);
    stack->addWidget(sectionHeader(kTitle, QStringLiteral("hands.sparkles.fill"), SystemColors::purple()));
    stack->addWidget(descriptionLine(kDescription));

    // The look is a closure over isRecordingKey_, so the purple recording style follows the flag
    // without rebuilding the button; the click only asks the recorder to toggle, and the recorder
    // reports back through recordingChanged.
    keyButton_ = labelButton(settings_.cleanModeKeyName(), [this] {
        ButtonLook look;
        look.font = AppFonts::font(12, QFont::DemiBold);
        look.padH = 14;
        look.padV = 6;
        look.radius = 6;
        look.textColor = isRecordingKey_ ? SystemColors::purple() : ColorPalette::primaryText();
        look.fill = isRecordingKey_ ? opacity(SystemColors::purple(), 0.15) : opacity(Qt::white, 0.06);
        look.outline = isRecordingKey_ ? opacity(SystemColors::purple(), 0.4) : opacity(Qt::white, 0.1);
        return look;
    }, [this] { recorder_->setRecording(!isRecordingKey_); });
    // The recorder sits, sizeless, at the key button's centre.
    recorder_ = new KeyRecorderView(
        [this](uint16_t code, const QString& name) {
            // The key code and its display name are stored as two separate settings.
            settings_.setCleanModeKeyCode(code);
            settings_.setCleanModeKeyName(name);
        },
        keyButton_);
    // The recorder owns the recording state; the section only mirrors it through
    // setRecordingShown.
    connect(recorder_, &KeyRecorderView::recordingChanged, this, &CleanModeSettingsSection::setRecordingShown);

    // Option values are days, with 0 for Off.
    reminder_ = new PopUpPicker({{QStringLiteral("Off"), 0}, {QStringLiteral("Weekly"), 7},
                                 {QStringLiteral("Every 2 weeks"), 14}, {QStringLiteral("Monthly"), 30}},
                                140, [this] { return settings_.cleaningReminderDays(); },
                                [this](int64_t days) { settings_.setCleaningReminderDays(days); });

    holdValue_ = plainLabel(QString(), AppFonts::font(16, QFont::Bold), SystemColors::purple());
    // Fixed width so the row does not shift between one- and two-digit values such as "5s" and
    // "30s".
    holdValue_->setFixedWidth(36);
    holdValue_->setAlignment(Qt::AlignCenter);
    // Range kMinHold to kMaxHold in steps of 1, matching the "3s" and "30s" end labels.
    slider_ = new StepSlider(kMinHold, kMaxHold, 1, SystemColors::purple(), [this] { return settings_.cleanModeHoldDuration(); },
                             [this](double seconds) { settings_.setCleanModeHoldDuration(seconds); });
    QList<QWidget*> chipRow;
    for (const int64_t seconds : kHoldPresets) {
        // A chip is selected only on exact equality with its preset, so a slider value between
        // presets selects none.
        PaintedButton* chip = presetChip(QStringLiteral("%1s").arg(seconds), SystemColors::purple(),
                                         [this, seconds] { return settings_.cleanModeHoldDuration() == double(seconds); },
                                         [this, seconds] { settings_.setCleanModeHoldDuration(double(seconds)); });
        chips_.push_back(chip);
        chipRow << chip;
    }
    chipRow << nullptr;

    auto* hold = new QWidget;
    auto* holdColumn = new QVBoxLayout(hold);
    holdColumn->setContentsMargins(0, 0, 0, 0);
    holdColumn->setSpacing(10);
    holdColumn->addWidget(row({titleColumn(kHoldTitle, kHoldSubtitle), nullptr, holdValue_}, 8));
    holdColumn->addWidget(row({endLabel(QStringLiteral("3s")), slider_, endLabel(QStringLiteral("30s"))}, 8));
    holdColumn->addWidget(row(chipRow, 6));

    stack->addWidget(settingsCard({row({titleColumn(kKeyTitle, kKeySubtitle), nullptr, keyButton_}, 8), settingsDivider(),
                                   row({titleColumn(kReminderTitle, kReminderSubtitle), nullptr, reminder_}, 8),
                                   settingsDivider(), hold}));

    connect(&settings_, &AppSettings::changed, this, &CleanModeSettingsSection::refresh);
    refresh();
}

QString CleanModeSettingsSection::shownHold() const { return holdValue_->text(); }

bool CleanModeSettingsSection::isChipSelected(size_t index) const
{
    // at() throws std::out_of_range for an index past the presets instead of reading beyond them.
    return settings_.cleanModeHoldDuration() == double(kHoldPresets.at(index));
}

void CleanModeSettingsSection::setRecordingShown(bool recording)
{
    isRecordingKey_ = recording;
    refresh();
}

void CleanModeSettingsSection::refresh()
{
    keyButton_->setText(isRecordingKey_ ? kPressAnyKey : settings_.cleanModeKeyName());
    // The text switches between the key name and kPressAnyKey, so the button is refitted before
    // its size is read below.
    fitLabelButton(keyButton_, {AppFonts::font(12, QFont::DemiBold), {}, 14, 6});
    // Recomputed after every refit, because the centre moves with the button's width.
    recorder_->move(keyButton_->sizeHint().width() / 2, keyButton_->sizeHint().height() / 2);
    reminder_->refresh();
    holdValue_->setText(holdText(settings_.cleanModeHoldDuration()));
    slider_->refresh();
    // Chips keep no state of their own; update() repaints them so their selected look re-reads the
    // setting.
    for (PaintedButton* chip : chips_) chip->update();
}
