/*
 * Keeps one AnimatedValue per node id, created the first time that id is hovered. setHovered sends
 * the previous id toward 0 and the new one toward 1. Each animation tick, and each hover change,
 * prunes the values that have settled at 0 and then emits changed(), so the owner repaints.
 */
#include "scanner/HoverFades.h"

#include "kit/AnimatedValue.h"

HoverFades::HoverFades(double seconds, QObject* parent) : QObject(parent), motion_(Motion::easeOut(seconds)) {}

void HoverFades::setHovered(std::optional<uint64_t> id)
{
    // Repeating the current id does nothing, so pointer moves within one item do not restart its
    // fade.
    if (id == hovered_) return;
    // The previous id always has an entry here: one is created when an id becomes hovered, and
    // drop keeps the hovered id.
    if (hovered_) values_[*hovered_]->animateTo(0.0, motion_);
    hovered_ = id;
    if (id) {
        AnimatedValue*& value = values_[*id];
        if (!value) {
            value = new AnimatedValue(0.0, this);
            connect(value, &AnimatedValue::changed, this, [this] {
                drop();
                emit changed();
            });
        }
        value->animateTo(1.0, motion_);
    }
    drop();
    emit changed();
}

void HoverFades::drop()
{
    for (auto it = values_.begin(); it != values_.end();) {
        if (it->second->value() <= 0.0 && it->second->target() <= 0.0 && it->first != hovered_) {
            // Removed only when the value is at 0, is heading to 0 and is not hovered. It is
            // deleted later because the tick that called drop may be its own changed signal.
            it->second->deleteLater();
            it = values_.erase(it);
        } else {
            ++it;
        }
    }
}

double HoverFades::amount(uint64_t id) const
{
    const auto it = values_.find(id);
    return it == values_.end() ? 0.0 : it->second->value();
}

std::vector<uint64_t> HoverFades::lit() const
{
    std::vector<uint64_t> out;
    for (const auto& [id, value] : values_)
        if (value->value() > 0.0) out.push_back(id);
    return out;
}
