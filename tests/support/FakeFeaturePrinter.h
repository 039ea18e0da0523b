// A feature printer driven by tables, for the similar-photo tests: a picture's print is looked up by
// its file name, and the distance between two prints by their pair of names (either order); a
// pair missing from the table fails to compare. Counts the prints it computes.
#pragma once

#include "foundation/Paths.h"
#include "platform/FeaturePrinter.h"

#include <atomic>
#include <map>
#include <string>

class FakeFeaturePrinter final : public FeaturePrinter {
public:
    int64_t revision() const override { return revision_; }
    void setRevision(int64_t revision) { revision_ = revision; }

    // `name` gets a print (its position among the names given so far); names never given have none.
    void addPicture(const std::string& name)
    {
        if (!ids_.count(name)) ids_[name] = static_cast<float>(ids_.size() + 1);
    }
    void setDistance(const std::string& a, const std::string& b, float distance)
    {
        addPicture(a);
        addPicture(b);
        distances_[key(ids_.at(a), ids_.at(b))] = distance;
    }

    std::optional<FeaturePrint> compute(const std::string& path, const FileIdentity* = nullptr) const override
    {
        ++computed_;
        const auto it = ids_.find(Paths::lastComponent(path));
        if (it == ids_.end()) return std::nullopt;
        return FeaturePrint{{it->second}};
    }
    std::optional<float> distance(const FeaturePrint& a, const FeaturePrint& b) const override
    {
        if (a.values.size() != 1 || b.values.size() != 1) return std::nullopt;
        if (a.values[0] == b.values[0]) return 0.0f;
        const auto it = distances_.find(key(a.values[0], b.values[0]));
        if (it == distances_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<bool> isWithin(const FeaturePrint& a, const FeaturePrint& b, float threshold) const override
    {
        const auto d = distance(a, b);
        if (!d) return std::nullopt;
        return *d < threshold;
    }

    int computed() const { return computed_; }

private:
    static std::pair<float, float> key(float a, float b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }
    int64_t revision_ = 7;
    std::map<std::string, float> ids_;
    std::map<std::pair<float, float>, float> distances_;
    mutable std::atomic<int> computed_{0};
};
