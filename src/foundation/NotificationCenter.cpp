#include "foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

NotificationCenter& NotificationCenter::shared()
{
    // Never reset between tests: observers hold connections to it for their own lifetimes.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::NotificationCenter()
{
    if (auto* app = QCoreApplication::instance()) moveToThread(app->thread());
}

void NotificationCenter::post(const QString& name) { emit posted(name); }

QMetaObject::Connection NotificationCenter::observe(const QString& name, QObject* context,
                                                    std::function<void()> handler)
{
    // The context lives on the main thread, so a post from a worker is queued to it.
    return connect(this, &NotificationCenter::posted, context,
                   [name, handler = std::move(handler)](const QString& posted) {
                       if (posted == name) handler();
                   });
}
