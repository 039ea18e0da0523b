/*
 * Sets up the application's dark look. install() registers the app's compiled resources, sets the
 * window icon from them, switches Qt to the Fusion style, and installs a palette and a style sheet
 * built from ColorPalette. appIcon() keeps its first result, so the resources must be registered
 * before its first call; install() does that first.
 */
#include "shell/AppStyle.h"

#include "foundation/ColorPalette.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QStyleFactory>

// The resources live in a static library; naming them here keeps the linker from dropping them.
// (Q_INIT_RESOURCE must be used outside any namespace.)
static void initAppResources() { Q_INIT_RESOURCE(app); }

namespace AppStyle {

QIcon appIcon()
{
    // Built once, on the first call, and returned as a copy after that. QIcon renders the SVG at
    // whatever size is asked for.
    static const QIcon icon(QStringLiteral(":/app/AppIcon.svg"));
    return icon;
}

void install()
{
    // This must come before appIcon() below. The icon is built only once, so building it before
    // the resources are registered would leave it empty for good.
    initAppResources();
    QApplication::setWindowIcon(appIcon());
    // Fusion draws with the palette set below rather than the desktop theme, which lets the dark
    // colours apply everywhere.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    // The same fill as MainWindow::contentBackground(), so dialogs and frames match the content
    // host.
    const QColor window = QColor::fromRgbF(0.06f, 0.06f, 0.1f);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, ColorPalette::primaryText());
    p.setColor(QPalette::Base, ColorPalette::surface());
    p.setColor(QPalette::AlternateBase, ColorPalette::surfaceLight());
    p.setColor(QPalette::Text, ColorPalette::primaryText());
    p.setColor(QPalette::Button, ColorPalette::surfaceLight());
    p.setColor(QPalette::ButtonText, ColorPalette::primaryText());
    p.setColor(QPalette::ToolTipBase, ColorPalette::cardBackground());
    p.setColor(QPalette::ToolTipText, ColorPalette::primaryText());
    p.setColor(QPalette::Highlight, ColorPalette::accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, ColorPalette::subtleText());
    // The calls above set a role for every colour group. Without these Disabled overrides,
    // disabled text would look as bright as enabled text.
    p.setColor(QPalette::Disabled, QPalette::Text, ColorPalette::subtleText());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, ColorPalette::subtleText());
    p.setColor(QPalette::Disabled, QPalette::WindowText, ColorPalette::subtleText());
    QApplication::setPalette(p);
    // Only the menu bar named WindowMenuBar is made transparent, while every QMenu gets the card
    // background and accent selection. %1 to %4 are #rrggbb names from ColorPalette, and %2
    // (primary text) is used twice.
    qApp->setStyleSheet(QStringLiteral(
        "QMenuBar#WindowMenuBar { background: transparent; color: %1; font-size: 12px; }"
        "QMenuBar#WindowMenuBar::item { background: transparent; padding: 4px 8px; border-radius: 5px; }"
        "QMenuBar#WindowMenuBar::item:selected { background: rgba(255,255,255,0.08); color: %2; }"
        "QMenu { background: %3; color: %2; border: 1px solid rgba(255,255,255,0.08); padding: 4px; }"
        "QMenu::item { padding: 5px 24px 5px 12px; border-radius: 4px; }"
        "QMenu::item:selected { background: %4; color: white; }")
                           .arg(ColorPalette::secondaryText().name(), ColorPalette::primaryText().name(),
                                ColorPalette::cardBackground().name(), ColorPalette::accent().name()));
}

}  // namespace AppStyle
