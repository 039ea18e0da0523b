/*
 * Builds the uninstaller test fixtures. They are app bundles written to disk, a Fixture whose
 * Sources point the service at the test home, two bundle roots, a quarantine store and a
 * FakeTrash, and helpers that wait on a scan or an uninstall future. The Fixture owns the
 * quarantine and shares the trash with the lambdas in Sources. Services made by service()
 * therefore rely on the Fixture for the quarantine, while the trash lives as long as those lambdas
 * do.
 */
#include "UninstallerTestSupport.h"

#include "quarantine/QuarantineService.h"
#include "support/TestEnvironment.h"

namespace UninstallerTest {

std::string makeBundle(const std::string& root, const std::string& name, const std::string& identifier, size_t payload)
{
    const std::string bundle = root + "/" + name;
    std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        "<key>CFBundleName</key><string>x</string>";
    // An empty identifier leaves the key out entirely, so a test can build a bundle that has no
    // identifier.
    if (!identifier.empty()) plist += "<key>CFBundleIdentifier</key><string>" + identifier + "</string>";
    plist += "</dict></plist>\n";
    TestEnvironment::writeFile(bundle + "/Contents/Info.plist", plist);
    TestEnvironment::writeFile(bundle + "/Contents/MacOS/payload", std::string(payload, 'b'));
    return bundle;
}

std::vector<std::string> FakeTrash::trashed() const
{
    std::lock_guard lock(m_lock);
    return m_trashed;
}

FileOperations::MoveResult FakeTrash::moveWalked(const WalkedItem& item, const MoveTarget& target, RecordSlot slot) const
{
    // Only moves to the Trash are faked; every other target goes through the real FileOperations
    // move.
    if (!target.isTrash()) return FileOperations::moveWalked(item, target, slot);
    std::lock_guard lock(m_lock);
    // The path is recorded before `error` is checked, so a refused trash still shows up in
    // trashed().
    m_trashed.push_back(item.path);
    if (error) return {MoveStatus::failed, *error};
    return {MoveStatus::moved, {}};
}

Fixture::Fixture() : home(TestEnvironment::home()), applications(TestEnvironment::scratch("Applications"))
{
    quarantine = std::make_unique<QuarantineService>(home + "/.Tarnby_Quarantine");
    sources.home = home;
    sources.bundleRoots = {applications, home + "/Applications"};
    QuarantineService* store = quarantine.get();
    // The lambda holds a plain pointer, so it is only valid while this Fixture, which owns the
    // quarantine, is alive.
    sources.quarantine = [store]() -> QuarantineService& { return *store; };
    // Copying the shared_ptr keeps the FakeTrash alive with the lambda, and an `error` set by a
    // test is seen through the service.
    sources.files = [trash = trash]() -> const FileOperations& { return *trash; };
}

Fixture::~Fixture() = default;

std::shared_ptr<AppUninstallerService> Fixture::service() { return AppUninstallerService::create(sources); }

bool scan(AppUninstallerService& service)
{
    service.scanInstalledApps();
    return TestEnvironment::waitUntil([&] { return !service.isScanning(); });
}

AppUninstallerService::UninstallResult await(const QFuture<AppUninstallerService::UninstallResult>& future)
{
    TestEnvironment::waitUntil([&] { return future.isFinished(); });
    // On a timeout, or a finished future with no result, a default UninstallResult comes back
    // instead of a blocking result() call.
    return future.isFinished() && future.resultCount() > 0 ? future.result() : AppUninstallerService::UninstallResult{};
}

const InstalledApp* find(const AppUninstallerService& service, const QString& name)
{
    // The first app whose name matches exactly is returned; nullptr when none does.
    for (const InstalledApp& app : service.apps())
        if (app.name == name) return &app;
    return nullptr;
}

}  // namespace UninstallerTest
