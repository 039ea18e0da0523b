/*
 * Builds the Menu Bar tab as one column: the header, the description, the widget switch, a card
 * holding the low-disk percentage picker, and a dimmed footnote. Both controls read and write
 * AppSettings through getter and setter lambdas, so the tab keeps no copy of either value.
 * Whenever AppSettings emits changed, refresh() makes each control read its value again.
 */
#include "settings/MenuBarSettingsSection.h"

#include "foundation/AppSettings.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/PlainLabel.h"
#include "kit/SystemColors.h"
#include "settings/PopUpPicker.h"
#include "settings/SettingsComponents.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace SettingsComponents;

namespace {
const QString kDescription =
    QStringLiteral("A compact widget in the menu bar shows disk space, memory and the heaviest processes.");
const QString kSwitchTitle = QStringLiteral("Show Menu Bar Widget");
const QString kSwitchSubtitle = QStringLiteral("Display the disk & memory widget in the menu bar");
const QString kLowDiskTitle = QStringLiteral("Low Disk Warning");
const QString kLowDiskSubtitle =
    QStringLiteral("Flag the disk (menu bar icon + Dashboard tip) when free space drops below this");
const QString kFootnote = QStringLiteral("The widget also lets you quit CPU-hungry apps in one click.");
}  // namespace

MenuBarSettingsSection::MenuBarSettingsSection(AppSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);
    stack->addWidget(sectionHeader(kTitle, QStringLiteral("menubar.rectangle"), SystemColors::teal()));
    stack->addWidget(descriptionLine(kDescription));
    // Toggling calls setShowMenuBarWidget, and the shown state comes back through the getter, so
    // the switch always reflects the stored setting.
    widgetSwitch_ = settingsToggle(kSwitchTitle, kSwitchSubtitle,
                                   {[this] { return settings_.showMenuBarWidget(); },
                                    [this](bool on) { settings_.setShowMenuBarWidget(on); }});
    stack->addWidget(widgetSwitch_);
    // The entries map labels to whole percentages from 5 to 20, and 90 is the picker's fixed
    // width. A stored percentage outside these, such as 12, shows an empty label with no entry
    // marked.
    threshold_ = new PopUpPicker({{QStringLiteral("5%"), 5}, {QStringLiteral("10%"), 10}, {QStringLiteral("15%"), 15},
                                  {QStringLiteral("20%"), 20}},
                                 90, [this] { return settings_.lowDiskThresholdPercent(); },
                                 [this](int64_t percent) { settings_.setLowDiskThresholdPercent(percent); });
    stack->addWidget(settingsCard({row({titleColumn(kLowDiskTitle, kLowDiskSubtitle), nullptr, threshold_}, 8)}));
    QLabel* footnote = plainLabel(kFootnote, AppFonts::font(10), SystemColors::opacity(ColorPalette::subtleText(), 0.5));
    footnote->setWordWrap(true);
    stack->addWidget(footnote);
    // Changes made outside this tab reach both controls too. Because the connection uses this
    // widget as its context, it ends when the tab is destroyed.
    connect(&settings_, &AppSettings::changed, this, &MenuBarSettingsSection::refresh);
}

// Only re-reads both bindings and writes nothing back, so running it after any change is harmless.
void MenuBarSettingsSection::refresh()
{
    widgetSwitch_->refresh();
    threshold_->refresh();
}
