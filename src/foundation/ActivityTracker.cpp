/*
 * Keeps a set of module titles and emits changed() only when setActive or setInactive actually
 * alters that set, so repeated calls with the same title stay silent.
 */
#include "foundation/ActivityTracker.h"

#include "foundation/SharedInstances.h"

ActivityTracker& ActivityTracker::shared()
{
    return SharedHolder<ActivityTracker>::get([] { return new ActivityTracker; });
}

void ActivityTracker::setActive(const QString& title)
{
    if (active_.contains(title)) return;
    active_.insert(title);
    emit changed();
}

void ActivityTracker::setInactive(const QString& title)
{
    if (!active_.remove(title)) return;
    emit changed();
}
