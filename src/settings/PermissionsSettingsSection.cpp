/*
 * Builds the Permissions tab around a two-way binding to the Full Disk Access flag. The tab has a
 * status card (badge, name, status line and Open Settings), a card of four grant steps, a Check
 * Again button, and an Accessibility card that never changes. The badge asks for its symbol and
 * color through callbacks each time it paints, while refresh() sets the status line's text and
 * palette. Once the flag is true, refresh() also hides Open Settings, the steps and Check Again.
 * The constructor calls refresh() once; after that the section connects no signal of its own, so
 * later updates wait on refresh() being called.
 */
#include "settings/PermissionsSettingsSection.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/PaintedButton.h"
#include "kit/PlainLabel.h"
#include "kit/SystemColors.h"
#include "platform/SystemSettingsOpener.h"
#include "settings/SettingsView.h"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

using namespace SettingsComponents;
using SystemColors::opacity;

namespace {
const QString kDescription = QStringLiteral("System permissions required for full scanning capabilities.");
const QString kFullDiskAccess = QStringLiteral("Full Disk Access");
const QString kAccessibility = QStringLiteral("Accessibility");
const QString kAccessibilityNote = QStringLiteral("Required for Clean Mode input blocking");
const QString kSteps[] = {
    QStringLiteral("Open System Settings → Privacy & Security"),
    QStringLiteral("Select Full Disk Access"),
    QStringLiteral("Enable Mirel's Reradaz in the list"),
    QStringLiteral("Restart Mirel's Reradaz if prompted"),
};
}  // namespace

PermissionsSettingsSection::PermissionsSettingsSection(BoolBinding hasFullDiskAccess, QWidget* parent)
    : QWidget(parent), hasFullDiskAccess_(std::move(hasFullDiskAccess))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);
    stack->addWidget(sectionHeader(kTitle, QStringLiteral("lock.shield.fill"), SystemColors::green()));
    stack->addWidget(descriptionLine(kDescription));

    // Passing callbacks instead of values means the update() call in refresh() is enough to
    // repaint the badge with the current symbol and color.
    badge_ = badge([this] { return badgeSymbol(); }, [this] { return statusColor(); }, 16, BadgeShape::circle);
    auto* text = new QWidget;
    auto* textColumn = new QVBoxLayout(text);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(2);
    textColumn->addWidget(plainLabel(kFullDiskAccess, AppFonts::font(13, QFont::Medium), ColorPalette::primaryText()));
    // Starts with empty text and an invalid color; refresh() at the end of the constructor fills
    // in both before the tab can show.
    status_ = plainLabel(QString(), AppFonts::font(10), QColor());
    textColumn->addWidget(status_);
    openSettings_ = labelButton(kOpenSettings, [] {
        ButtonLook look;
        look.font = AppFonts::font(11, QFont::DemiBold);
        look.textColor = SystemColors::orange();
        look.padH = 12;
        look.padV = 6;
        look.radius = 6;
        look.fill = opacity(SystemColors::orange(), 0.1);
        look.outline = opacity(SystemColors::orange(), 0.2);
        return look;
    }, [] {
        // The answer is not looked at; the flag stays as it is.
        if (QUrl(SystemSettingsOpener::kFullDiskAccessPane).isValid())
            SystemSettingsOpener::shared().open(SystemSettingsOpener::kFullDiskAccessPane);
    });
    stack->addWidget(settingsCard({row({badge_, text, nullptr, openSettings_}, 12)}));

    QList<QWidget*> stepRows;
    // kSteps holds four entries, and i + 1 gives the shown step numbers 1 to 4.
    for (int i = 0; i < 4; ++i) stepRows << stepRow(i + 1, kSteps[i]);
    Panel* steps = settingsCard(stepRows);
    steps->column()->setSpacing(8);
    steps_ = steps;
    stack->addWidget(steps_);
    // Probes disk access afresh and stores the answer in the binding. It does not call refresh()
    // itself, so the labels change only when refresh() runs.
    checkAgain_ = labelButton(kCheckAgain, [] {
        ButtonLook look;
        look.font = AppFonts::font(11, QFont::Medium);
        look.textColor = SystemColors::green();
        return look;
    }, [this] { hasFullDiskAccess_.set(SettingsView::probeDiskAccess()); });
    stack->addWidget(checkAgain_, 0, Qt::AlignLeft);

    stack->addWidget(settingsDivider());
    auto* accessibilityText = titleColumn(kAccessibility, kAccessibilityNote);
    stack->addWidget(settingsCard({row({badge([] { return QStringLiteral("accessibility"); },
                                              [] { return SystemColors::blue(); }, 16, BadgeShape::circle),
                                        accessibilityText, nullptr},
                                       12)}));
    refresh();
}

// The status text, color and badge symbol all read the same flag, so they always agree with one
// another.
QString PermissionsSettingsSection::statusText() const { return hasFullDiskAccess_.get() ? kGranted : kRequired; }

QColor PermissionsSettingsSection::statusColor() const
{
    return hasFullDiskAccess_.get() ? SystemColors::green() : SystemColors::orange();
}

QString PermissionsSettingsSection::badgeSymbol() const
{
    return hasFullDiskAccess_.get() ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("lock.shield.fill");
}

// Draws the status text at 70% of the status color. The three grant controls hide while access is
// granted and show again if the flag turns false.
void PermissionsSettingsSection::refresh()
{
    const bool granted = hasFullDiskAccess_.get();
    status_->setText(statusText());
    QPalette pal = status_->palette();
    pal.setColor(QPalette::WindowText, opacity(statusColor(), 0.7));
    status_->setPalette(pal);
    badge_->update();
    openSettings_->setVisible(!granted);
    steps_->setVisible(!granted);
    checkAgain_->setVisible(!granted);
}
