// One process-wide channel for the program's named notifications ("diskSpaceChanged" and the menu
// commands). post() may be called from any thread; observers always run on the main thread, and
// an observer stops with its context object.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>

namespace Notifications {
inline const QString diskSpaceChanged = QStringLiteral("diskSpaceChanged");
inline const QString scanStartupDisk = QStringLiteral("scanStartupDisk");
inline const QString rescan = QStringLiteral("rescan");
inline const QString navigateUp = QStringLiteral("navigateUp");
inline const QString navigateRoot = QStringLiteral("navigateRoot");
}  // namespace Notifications

class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter& shared();

    // Delivered at once when posted on the main thread, queued to it otherwise.
    void post(const QString& name);
    QMetaObject::Connection observe(const QString& name, QObject* context, std::function<void()> handler);

signals:
    void posted(const QString& name);

private:
    NotificationCenter();
};
