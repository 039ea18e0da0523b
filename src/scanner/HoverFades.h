// How hovered each chart item is, from 0 to 1, easing in and out when the hovered node changes,
// so the item that loses the pointer fades back while the new one lights up. Keyed by node id;
// the chart that owns it repaints on changed().
#pragma once

#include "kit/Motion.h"

#include <QObject>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class AnimatedValue;

class HoverFades : public QObject {
    Q_OBJECT
public:
    HoverFades(double seconds, QObject* parent = nullptr);

    // The item now hovered (nothing: none).
    void setHovered(std::optional<uint64_t> id);
    std::optional<uint64_t> hovered() const { return hovered_; }
    // 0 for an item that is not (and was not lately) hovered.
    double amount(uint64_t id) const;
    // Items whose amount is above 0 now.
    std::vector<uint64_t> lit() const;

signals:
    void changed();

private:
    void drop();

    Motion motion_;
    std::optional<uint64_t> hovered_;
    std::map<uint64_t, AnimatedValue*> values_;
};
