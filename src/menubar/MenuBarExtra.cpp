#include "menubar/MenuBarExtra.h"

#include "cleanmode/CleaningSessionState.h"
#include "kit/Symbols.h"
#include "menubar/MenuBarIconLabel.h"
#include "menubar/MenuBarWidgetView.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

MenuBarExtra::MenuBarExtra(ProcessMonitorService& monitor, std::function<void()> openMainWindow, QObject* parent,
                           std::function<bool()> trayAvailable)
    : QObject(parent),
      label_(new MenuBarIconLabel(monitor, this,
                                  trayAvailable ? std::move(trayAvailable) : &QSystemTrayIcon::isSystemTrayAvailable)),
      tray_(new QSystemTrayIcon(this)), panel_(std::make_unique<MenuBarWidgetView>(monitor, openMainWindow)),
      menu_(std::make_unique<QMenu>())
{
    tray_->setToolTip(QStringLiteral("Mirel's Reradaz"));
    showSymbol();
    connect(label_, &MenuBarIconLabel::symbolChanged, this, &MenuBarExtra::showSymbol);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) openPanel();
    });
    // With the window closed to the tray, this menu is the way to quit.
    menu_->addAction(MenuBarWidgetView::kOpenTitle, this, [openMainWindow] {
        if (openMainWindow) openMainWindow();
    });
    menu_->addAction(kQuitTitle, this, [] { QCoreApplication::quit(); });
    tray_->setContextMenu(menu_.get());
    tray_->show();
}

MenuBarExtra::~MenuBarExtra() { tray_->setContextMenu(nullptr); }

QIcon MenuBarExtra::iconFor(const QString& symbol)
{
    return Symbols::outlinedIcon(symbol, QColor(Qt::white), QColor(20, 20, 26, 230));
}

void MenuBarExtra::showSymbol() { tray_->setIcon(iconFor(label_->symbolName())); }

void MenuBarExtra::openPanel()
{
    // The panel is a grabbing popup; during a Clean Mode session the input lock would keep it from
    // closing, and the whole desktop's input would be held.
    if (CleaningSessionState::shared().isSessionActive()) return;
    const QRect icon = tray_->geometry();
    panel_->popUp(icon.isValid() && !icon.isEmpty() ? icon : QRect(QCursor::pos(), QSize(1, 1)));
}
