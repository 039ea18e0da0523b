// Fixtures of the uninstaller tests: application bundles in fixture roots, a service over them with
// a quarantine in the test's home and a Trash whose answer the test sets, and waiting for a scan.
#pragma once

#include "platform/FileOperations.h"
#include "uninstaller/AppUninstallerService.h"

#include <QString>
#include <memory>
#include <ostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QuarantineService;

namespace UninstallerTest {

// A bundle `root`/`name` holding an Info.plist with `identifier` (none when empty) and `payload`
// bytes of content; returns its path.
std::string makeBundle(const std::string& root, const std::string& name, const std::string& identifier,
                       size_t payload = 100);

// Records the paths of the items it was asked to trash and answers with `error` (success when
// absent); nothing moves.
class FakeTrash : public FileOperations {
public:
    std::optional<QString> error;
    std::vector<std::string> trashed() const;
    MoveResult moveWalked(const WalkedItem& item, const MoveTarget& target, RecordSlot slot = {}) const override;

private:
    mutable std::mutex m_lock;
    mutable std::vector<std::string> m_trashed;
};

struct Fixture {
    Fixture();
    ~Fixture();
    std::string home;
    std::string applications;  // the first bundle root
    AppUninstallerService::Sources sources;
    std::shared_ptr<FakeTrash> trash = std::make_shared<FakeTrash>();
    std::unique_ptr<QuarantineService> quarantine;

    std::shared_ptr<AppUninstallerService> service();
};

// Starts a scan and waits for it to end; false on a timeout.
bool scan(AppUninstallerService& service);
// Waits for a future and returns its result.
AppUninstallerService::UninstallResult await(const QFuture<AppUninstallerService::UninstallResult>& future);
const InstalledApp* find(const AppUninstallerService& service, const QString& name);

}  // namespace UninstallerTest

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
