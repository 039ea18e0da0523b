#include "menubar/MenuBarExtra.h"

#include "cleanmode/CleaningSessionState.h"
#include "kit/Symbols.h"
#include "menubar/MenuBarIconLabel.h"
#include "menubar/MenuBarWidgetView.h"

#include <QCursor>
#include <QSystemTrayIcon>

MenuBarExtra::MenuBarExtra(ProcessMonitorService& monitor, std::function<void()> openMainWindow, QObject* parent)
    : QObject(parent), label_(new MenuBarIconLabel(monitor, this)), tray_(new QSystemTrayIcon(this)),
      panel_(std::make_unique<MenuBarWidgetView>(monitor, std::move(openMainWindow)))
{
    tray_->setToolTip(QStringLiteral("Mirel's Reradaz"));
    showSymbol();
    connect(label_, &MenuBarIconLabel::symbolChanged, this, &MenuBarExtra::showSymbol);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) openPanel();
    });
    tray_->show();
}

MenuBarExtra::~MenuBarExtra() = default;

void MenuBarExtra::showSymbol() { tray_->setIcon(Symbols::icon(label_->symbolName())); }

void MenuBarExtra::openPanel()
{
    // The panel is a grabbing popup; during a Clean Mode session the input lock would keep it from
    // closing, and the whole desktop's input would be held.
    if (CleaningSessionState::shared().isSessionActive()) return;
    const QRect icon = tray_->geometry();
    panel_->popUp(icon.isValid() && !icon.isEmpty() ? icon : QRect(QCursor::pos(), QSize(1, 1)));
}
