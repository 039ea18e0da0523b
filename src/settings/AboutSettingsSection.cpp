/*
 * Builds the read-only About tab as a vertical stack: a section header, an identity card with the
 * icon, name, tagline and version and build pills, a system card listing systemRows, and a credits
 * card, with dividers between the cards. The icon is drawn by a PaintedView closure that shares a
 * QSvgRenderer with the constructor; whether the SVG loaded is decided once at construction and
 * kept in showsAppIcon_. The helpers in the anonymous namespace give the cards, headings, pills
 * and info rows their common look.
 */
#include "settings/AboutSettingsSection.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/PaintedView.h"
#include "kit/PlainLabel.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "settings/SettingsComponents.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QSysInfo>
#include <QVBoxLayout>
#include <memory>

// The app's resources live in a static library; naming them here keeps them linked in.
// (Q_INIT_RESOURCE must be used outside any namespace.)
static void initAppResources() { Q_INIT_RESOURCE(app); }

using namespace SettingsComponents;
using SystemColors::opacity;

namespace {
const QString kTagline = QStringLiteral("See where your disk space goes, and take it back.");
const QString kSystemHeading = QStringLiteral("SYSTEM");
const QString kCreditsHeading = QStringLiteral("CREDITS");
const QString kCredits = QStringLiteral("Icons from Phosphor Icons (MIT License) · Inter typeface (SIL Open Font License 1.1)");
const QString kNotice = QStringLiteral("Sends nothing over the network. Removes only what you choose.");
const QString kSystemLabel = QStringLiteral("System");
const QString kArchitectureLabel = QStringLiteral("Architecture");
const QString kRuntimeLabel = QStringLiteral("Qt");

// Every About card has the same Panel parameters except the last, the spacing between its rows.
Panel* aboutCard(int spacing) { return new Panel({12, opacity(Qt::white, 0.03), opacity(Qt::white, 0.06), 16, spacing}); }

QLabel* heading(const QString& text)
{
    QFont font = AppFonts::font(9, QFont::Bold);
    // Headings are small bold text spaced 1.5 px per letter and drawn at 40% of the subtle text
    // colour.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return plainLabel(text, font, opacity(ColorPalette::subtleText(), 0.4));
}

QWidget* aboutPill(const QString& label, const QString& value)
{
    // A pill is a compact Panel with a faint accent fill and a transparent outline; the Fixed
    // policy keeps it at its content's size inside the pills row.
    auto* pill = new Panel({4, opacity(ColorPalette::accent(), 0.1), Qt::transparent, 0, 0});
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pill->column()->setContentsMargins(8, 3, 8, 3);
    pill->column()->addWidget(row({plainLabel(label, AppFonts::font(9, QFont::Medium), opacity(ColorPalette::subtleText(), 0.5)),
                                   plainLabel(value, AppFonts::font(9, QFont::Bold), ColorPalette::accent())},
                                  4));
    return pill;
}

QWidget* aboutInfoRow(const QString& label, const QString& value)
{
    return row({plainLabel(label, AppFonts::font(11), ColorPalette::subtleText()), nullptr,
                plainLabel(value, AppFonts::font(11, QFont::Medium), ColorPalette::secondaryText())},
               8);
}
}  // namespace

AboutSettingsSection::AboutSettingsSection(const QString& iconResource, QWidget* parent) : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);
    stack->addWidget(sectionHeader(kTitle, QStringLiteral("info.circle"), SystemColors::cyan()));

    // Registers the resources before the icon path is tested, so a resource path can resolve.
    initAppResources();
    // The icon is read each time the tab is built; a missing or unreadable one gives the symbol.
    auto renderer = std::make_shared<QSvgRenderer>();
    // The tests short-circuit: the renderer loads only when the file exists, and a file that loads
    // but is not a valid SVG still falls back to the symbol.
    showsAppIcon_ = QFile::exists(iconResource) && renderer->load(iconResource) && renderer->isValid();
    // Copied into a local so the closure captures a plain bool instead of this.
    const bool hasIcon = showsAppIcon_;
    // The renderer is held by shared_ptr, so the painting closure keeps it alive for as long as
    // the closure exists.
    auto* icon = new PaintedView(QSize(80, 80), [renderer, hasIcon](QPainter& p, const QRectF& r) {
        // A 64 px frame centred in the 80 px view; the shadow is painted before the clip is set,
        // so it falls outside the frame while the icon or symbol is confined to it.
        const QRectF frame(r.center() - QPointF(32, 32), QSizeF(64, 64));
        const QPainterPath clip = Shapes::continuousRoundedRect(frame, 14);
        ShadowPainter::drawShadow(p, clip, opacity(SystemColors::purple(), 0.3), 8);
        p.save();
        p.setClipPath(clip);
        if (hasIcon) renderer->render(&p, frame);
        else Symbols::paint(p, frame.center(), QStringLiteral("sparkles"), 28, ColorPalette::accent());
        // Undoes the clip so later painting through this painter is not clipped.
        p.restore();
    });
    auto* identity = new QWidget;
    auto* identityColumn = new QVBoxLayout(identity);
    identityColumn->setContentsMargins(0, 0, 0, 0);
    identityColumn->setSpacing(4);
    identityColumn->addWidget(plainLabel(kAppName, AppFonts::font(20, QFont::Bold), ColorPalette::primaryText()));
    identityColumn->addWidget(plainLabel(kTagline, AppFonts::font(12), ColorPalette::secondaryText()));
    QWidget* pills = row({aboutPill(QStringLiteral("Version"), kVersion), aboutPill(QStringLiteral("Build"), kBuild), nullptr}, 12);
    pills->setContentsMargins(0, 4, 0, 0);
    identityColumn->addWidget(pills);
    Panel* identityCard = aboutCard(0);
    // The icon's frame is 64; the extra 8 around it is room for its shadow.
    identityCard->column()->addWidget(row({icon, identity, nullptr}, 8));
    identityCard->column()->setContentsMargins(8, 8, 16, 8);
    stack->addWidget(identityCard);
    stack->addWidget(settingsDivider());

    Panel* system = aboutCard(10);
    system->column()->addWidget(heading(kSystemHeading));
    // The rows come from systemRows, so the card and any caller of systemRows see the same labels
    // and values.
    for (const auto& [label, value] : systemRows()) system->column()->addWidget(aboutInfoRow(label, value));
    stack->addWidget(system);
    stack->addWidget(settingsDivider());

    Panel* credits = aboutCard(8);
    credits->column()->addWidget(heading(kCreditsHeading));
    QLabel* credit = plainLabel(kCredits, AppFonts::font(12), ColorPalette::secondaryText());
    credit->setWordWrap(true);
    credits->column()->addWidget(credit);
    credits->column()->addWidget(plainLabel(kNotice, AppFonts::font(10), opacity(ColorPalette::subtleText(), 0.4)));
    stack->addWidget(credits);
}

// Product name and architecture are read from QSysInfo at each call; the Qt value is
// QT_VERSION_STR, the version the code was compiled against.
QList<std::pair<QString, QString>> AboutSettingsSection::systemRows() const
{
    // The machine's real architecture: a fixed "Apple Silicon (arm64)" would be false here.
    return {{kSystemLabel, QSysInfo::prettyProductName()},
            {kArchitectureLabel, QSysInfo::currentCpuArchitecture()},
            {kRuntimeLabel, QStringLiteral(QT_VERSION_STR)}};
}
