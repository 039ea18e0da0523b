/*
 * Builds the frameless main window. WindowConfigurator sets up the window, a host widget painted
 * with contentBackground() fills it, and a stacked layout inside the host holds the one current
 * content widget. WindowTitleStrip lies over the host and carries the menus that buildMenus fills;
 * setContent swaps the content and keeps the strip on top. The Scan and Navigate items only post
 * NotificationCenter names, so whatever content observes them decides what happens.
 */
#include "shell/MainWindow.h"

#include "foundation/NotificationCenter.h"
#include "shell/MainView.h"
#include "shell/WindowConfigurator.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <functional>

QColor MainWindow::contentBackground() { return QColor::fromRgbF(0.06f, 0.06f, 0.1f); }

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QString());
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
    configurator_ = new WindowConfigurator(this);
    configurator_->configure(this);

    // Behind whatever content is shown, onboarding or MainView, the title strip's band included.
    auto* host = new QWidget(this);
    host->setObjectName(QStringLiteral("ContentHost"));
    host->setAutoFillBackground(true);
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, contentBackground());
    host->setPalette(palette);
    // The window's own layout only makes the host fill the window with no margins; the stack
    // inside the host does the switching.
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(host);
    stack_ = new QStackedLayout(host);
    stack_->setContentsMargins(0, 0, 0, 0);
    // Created after the host, so as the later sibling it is stacked above it.
    titleStrip_ = new WindowTitleStrip(this);
    buildMenus();
}

void MainWindow::buildMenus()
{
    struct Item {
        const char* text;
        QKeySequence shortcut;
        std::function<void()> action;
    };
    // Gives a callable that posts the captured notification name each time it is triggered.
    auto post = [](const QString& name) { return [name] { NotificationCenter::shared().post(name); }; };
    auto addMenu = [this](const char* title, std::initializer_list<Item> items) {
        QMenu* menu = titleStrip_->menuBar()->addMenu(QString::fromUtf8(title));
        for (const Item& item : items) {
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            action->setShortcut(item.shortcut);
            // ApplicationShortcut lets the key fire while any window of the application is active,
            // not only while this one has focus.
            action->setShortcutContext(Qt::ApplicationShortcut);
            connect(action, &QAction::triggered, this, item.action);
            addAction(action);
        }
        return menu;
    };
    fileMenu_ = addMenu("File", {{"Close Window", QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); }},
                                 {"Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), [] { QCoreApplication::quit(); }}});
    scanMenu_ = addMenu("Scan", {{"Scan Startup Disk", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                                  post(Notifications::scanStartupDisk)},
                                 {"Rescan", QKeySequence(Qt::CTRL | Qt::Key_R), post(Notifications::rescan)}});
    navigateMenu_ = addMenu("Navigate", {{"Go Up", QKeySequence(Qt::CTRL | Qt::Key_Up), post(Notifications::navigateUp)},
                                         {"Go to Root", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up),
                                          post(Notifications::navigateRoot)}});
}

void MainWindow::setContent(QWidget* content)
{
    // The old content leaves the stack at once but is deleted on a later event-loop turn, so any
    // of its code still running can return first.
    if (content_) {
        stack_->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    stack_->addWidget(content);
    stack_->setCurrentWidget(content);
    // Raising the strip after each swap keeps it above the host and the content inside it.
    titleStrip_->raise();
}

// Null when the content is not a MainView or has been destroyed: qobject_cast gives null for other
// types, and the QPointer clears itself.
MainView* MainWindow::mainView() const { return qobject_cast<MainView*>(content_.data()); }
