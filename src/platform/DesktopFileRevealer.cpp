/*
 * Shows a file or folder with a replaceable show step and, when that step reports that nothing was
 * shown, falls back to a replaceable open step. The default show step is an asynchronous
 * session-bus call to the file manager, so reveal and showFolder return before the outcome is
 * known and the fallback runs later in the callback. The default open step is
 * QDesktopServices::openUrl.
 */
#include "platform/DesktopFileRevealer.h"

#include "foundation/Paths.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>

DesktopFileRevealer::DesktopFileRevealer(ShowItems showItems, OpenFolder openFolder, ShowItems showFolders)
    : showItems_(showItems ? std::move(showItems) : ShowItems(&DesktopFileRevealer::showItemsOverDBus)),
      openFolder_(openFolder ? std::move(openFolder) : OpenFolder(&DesktopFileRevealer::openWithDesktop)),
      showFolders_(showFolders ? std::move(showFolders) : ShowItems(&DesktopFileRevealer::showFoldersOverDBus))
{
}

void DesktopFileRevealer::reveal(const std::string& path)
{
    // reveal shows the item itself, but its fallback opens the folder from
    // Paths::parentPath(path), not the item.
    const QUrl folder = fileUrl(Paths::parentPath(path));
    // The callback captures copies of the open step and the URL, not `this`, since it runs when
    // the reply arrives.
    OpenFolder open = openFolder_;
    showItems_(fileUrl(path), [open, folder](bool shown) {
        // The open step's result is not used: nothing follows a failed open.
        if (!shown) open(folder);
    });
}

void DesktopFileRevealer::showFolder(const std::string& path)
{
    const QUrl folder = fileUrl(path);
    OpenFolder open = openFolder_;
    showFolders_(folder, [open, folder](bool shown) {
        if (!shown) open(folder);
    });
}

void DesktopFileRevealer::showItemsOverDBus(const QUrl& item, std::function<void(bool shown)> done)
{
    callFileManager(kMethod, item, std::move(done));
}

void DesktopFileRevealer::showFoldersOverDBus(const QUrl& folder, std::function<void(bool shown)> done)
{
    callFileManager(kShowFoldersMethod, folder, std::move(done));
}

void DesktopFileRevealer::callFileManager(const char* method, const QUrl& url, std::function<void(bool shown)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus, done(false) runs at once, before this call returns, so the fallback
    // happens right away.
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kObjectPath),
                                                       QString::fromLatin1(kService), QString::fromLatin1(method));
    // The call takes a list holding the one fully encoded URL, then an empty string.
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    // The watcher belongs to the application object and deletes itself once finished; no reply
    // within kTimeoutMs counts as an error.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, done] {
        // Any error reply, including a missing service or the timeout, counts as not shown.
        done(!watcher->isError());
        watcher->deleteLater();
    });
}

bool DesktopFileRevealer::openWithDesktop(const QUrl& folder) { return QDesktopServices::openUrl(folder); }
