/*
 * Builds duplicate groups in memory, with copies dated in whole days after kMay1, and runs a
 * fixture that owns a quarantine store, a duplicate service over it and a view over that service.
 * The service's finder hands back `found` when a scan runs, and first waits on `hold` if it is
 * set. Tests therefore set `found`, and `hold` where needed, before scanFinding or a scan click.
 * scanFinding then waits until the service stops scanning.
 */
#include "DuplicateScreenSupport.h"

#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "support/TestEnvironment.h"

#include <QApplication>

namespace DuplicateScreenTest {

namespace {
constexpr double kMay1 = 1714521600;
}

DuplicateGroup group(uint64_t size, const std::vector<Copy>& copies)
{
    DuplicateGroup g;
    g.id = QUuid::createUuid();
    g.hash = std::string(64, 'a');
    g.size = size;
    for (const Copy& c : copies) {
        // A copy on day 2 gets kMay1 plus 2 × 86400 seconds; the seconds are then scaled by 10^9
        // for the file's time field.
        const auto mtime = static_cast<int64_t>(kMay1 + c.day.value_or(0) * kDay);
        DuplicateFile f = DuplicateFile::make(c.path, {0, 0, size, mtime * 1000000000});
        // An unreadable date becomes distantPast for every such copy alike, so an all-unreadable
        // group has all copies on its latest date.
        if (!c.day) f.modDate = Date::distantPast();
        g.files.push_back(std::move(f));
    }
    return g;
}

std::vector<DuplicateGroup> groupsOfSizes(const std::vector<size_t>& copies)
{
    std::vector<DuplicateGroup> out;
    for (size_t g = 0; g < copies.size(); ++g) {
        std::vector<Copy> list;
        for (size_t c = 0; c < copies[g]; ++c)
            list.push_back({"/u/g" + std::to_string(g) + "/c" + std::to_string(c) + ".bin", double(c)});
        // Earlier groups are larger: for sizes {2, 4}, group 0 holds 204800 bytes per copy and
        // group 1 holds 102400.
        out.push_back(group(102400 * (copies.size() - g), list));
    }
    return out;
}

void Fixture::SetUp()
{
    AnimatedValue::setAnimationsEnabled(false);
    makeServices();
}

void Fixture::makeServices()
{
    // The service is dropped before the store because it holds a reference to *store.
    service.reset();
    store.reset();
    store = std::make_unique<QuarantineService>(Paths::join(TestEnvironment::home(), QuarantineService::kFolderName));
    // The finder captures `this` and reads `found` and `hold` only when a scan calls it, not when
    // the service is made.
    service = std::make_unique<DuplicateService>(*store, [this](const DuplicateFinder::Options&, DuplicateFinder::Figures*) {
        if (hold) hold->pass();
        return found;
    });
}

void Fixture::TearDown()
{
    // The view goes before the service it was built over.
    view.reset();
    service.reset();
    AnimatedValue::setAnimationsEnabled(true);
}

void Fixture::scanFinding(std::vector<DuplicateGroup> groups)
{
    found = std::move(groups);
    service->scanForDuplicates();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service->isScanning(); }));
}

DuplicateView& Fixture::showView()
{
    // Each call makes a new view, so the view starts with no ticks, no open cards and no search.
    view = std::make_unique<DuplicateView>(*service);
    view->resize(980, 722);
    view->show();
    QApplication::processEvents();
    return *view;
}

}  // namespace DuplicateScreenTest
