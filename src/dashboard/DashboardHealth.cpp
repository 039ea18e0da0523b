/*
 * A DashboardHealth that reports nothing: no score, date or tips, never scanning, an empty
 * verdict, and a scan() that does nothing.
 */
#include "dashboard/DashboardHealth.h"

namespace {
class AbsentHealth final : public DashboardHealth {
public:
    std::optional<int> score() const override { return std::nullopt; }
    bool isScanning() const override { return false; }
    QString stepLabel() const override { return {}; }
    std::optional<Date> lastScanDate() const override { return std::nullopt; }
    std::vector<Tip> tips() const override { return {}; }
    void scan() override {}
    Verdict verdict(int) const override { return {}; }
};
}  // namespace

DashboardHealth& DashboardHealth::absent()
{
    // Built on the first call; every caller gets this same object.
    static AbsentHealth health;
    return health;
}
