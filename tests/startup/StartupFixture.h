// A fixture home and system for the startup items: launchd folders, systemd unit folders, what
// systemctl lists for each manager, and a record of every command the service runs (launchctl is
// missing here, as on Linux). The administrator runner is a fake; the quarantine a temporary store.
#pragma once

#include "foundation/Paths.h"
#include "foundation/ShellRunner.h"
#include "platform/PropertyList.h"
#include "platform/SystemdUnits.h"
#include "quarantine/QuarantineService.h"
#include "startup/StartupItemsService.h"
#include "support/FakeAdminRunner.h"
#include "support/TestEnvironment.h"

#include <QVariantMap>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Holds the whole fake world for one test. The constructor installs a ShellRunner fake that
// captures `this`, so the fixture must outlive every command the service runs. Each folder is a
// separate field so that tests can write files into one exact place. The fields shared with the
// fakes are declared at the end, but the constructor body runs only after every member is built.
struct StartupFixture {
    using Scope = SystemdUnits::Scope;
    // One recorded call. The defaulted == lets tests compare whole vectors of commands with
    // EXPECT_EQ.
    struct Command {
        std::string program;
        std::vector<std::string> arguments;
        bool operator==(const Command&) const = default;
    };

    // The folders of the user's own manager and the LaunchAgents folder are built from this home.
    // Every system folder lives in scratch space under "root/".
    std::string home = TestEnvironment::home();
    std::string userAgents = home + "/Library/LaunchAgents";
    std::string systemAgents = TestEnvironment::scratch("root/Library/LaunchAgents");
    std::string systemDaemons = TestEnvironment::scratch("root/Library/LaunchDaemons");
    std::string userUnits = home + "/.config/systemd/user";
    std::string userDataUnits = home + "/.local/share/systemd/user";
    // The shared user manager's folders: added ones, then the distribution's.
    std::string etcUserUnits = TestEnvironment::scratch("root/etc/systemd/user");
    std::string localUserUnits = TestEnvironment::scratch("root/usr/local/lib/systemd/user");
    std::string sharedUnits = TestEnvironment::scratch("root/usr/lib/systemd/user");
    // The system manager's folders, the same way.
    std::string etcUnits = TestEnvironment::scratch("root/etc/systemd/system");
    std::string localUnits = TestEnvironment::scratch("root/usr/local/lib/systemd/system");
    std::string libUnits = TestEnvironment::scratch("root/lib/systemd/system");
    std::string usrLibUnits = TestEnvironment::scratch("root/usr/lib/systemd/system");
    std::string bin = TestEnvironment::scratch("root/bin");

    // The text the fake returns for `systemctl <flag> list-unit-files`, kept per scope. A scope
    // that was never set yields an empty listing, because operator[] inserts an empty string.
    std::map<Scope, std::string> listings;
    // Installed while the members are being built, so the fake administrator runner is in place
    // before any service is constructed.
    FakeAdminRunner& admin = FakeAdminRunner::install();
    // Kept behind a unique_ptr so that a test can reset it and put a new store on the same folder.
    // The quarantine source below looks it up on every call.
    std::unique_ptr<QuarantineService> quarantine =
        std::make_unique<QuarantineService>(TestEnvironment::scratch("quarantine") + "/.Tarnby_Quarantine");

    StartupFixture()
    {
        // Every call is recorded under the mutex before a reply is chosen. Replies are checked in
        // this order: a unit listing, launchctl, the failing command, and otherwise success with
        // empty output.
        ShellRunner::setFake([this](const std::string& program, const std::vector<std::string>& arguments) {
            std::lock_guard lock(mutex);
            commands.push_back({program, arguments});
            // arguments[0] is the manager flag and arguments[1] is the verb. The size check keeps
            // the index in range for calls with fewer words.
            if (program == SystemdUnits::systemctl && arguments.size() > 1 && arguments[1] == "list-unit-files") {
                // Any flag other than --user or --global counts as the system manager. For
                // example, `systemctl --system list-unit-files` is answered from
                // listings[Scope::system].
                const Scope scope = arguments[0] == "--user" ? Scope::user : arguments[0] == "--global" ? Scope::global : Scope::system;
                return ShellRunner::Result::success(listings[scope]);
            }
            // launchctl fails as a launch error with ENOENT, the way a program that is not
            // installed fails.
            if (program == StartupItemsService::kLaunchctl)
                return ShellRunner::Result::failure(std::make_shared<ShellRunner::LaunchError>(program, ENOENT));
            // Only the argument vector is compared, not the program, so the same arguments fail
            // under any program.
            if (failingCommand && *failingCommand == arguments)
                return ShellRunner::Result::failure(std::make_shared<ShellRunner::CommandError>(program, "Failed to disable"));
            return ShellRunner::Result::success("");
        });
    }

    // The user manager searches the home's config folder first, then the shared /etc folder, then
    // the home's data folder, /usr/local and /usr/lib. The global manager searches only the three
    // shared folders. addedUnitFolders splits the shared and system folders into ones added by the
    // administrator and ones that belong to the distribution.
    StartupItemsService::Roots roots() const
    {
        StartupItemsService::Roots r;
        r.home = home;
        r.systemAgents = systemAgents;
        r.systemDaemons = systemDaemons;
        r.unitPaths.user = {userUnits, etcUserUnits, userDataUnits, localUserUnits, sharedUnits};
        r.unitPaths.global = {etcUserUnits, localUserUnits, sharedUnits};
        r.unitPaths.system = {etcUnits, localUnits, libUnits, usrLibUnits};
        r.userUnitFolders = {userUnits, userDataUnits};
        r.addedUnitFolders.added.global = {etcUserUnits, localUserUnits};
        r.addedUnitFolders.added.system = {etcUnits, localUnits};
        r.addedUnitFolders.distribution.global = {sharedUnits};
        r.addedUnitFolders.distribution.system = {libUnits, usrLibUnits};
        return r;
    }

    // Replaces the service's outside effects with recorders, so nothing runs osascript or opens a
    // real folder.
    StartupItemsService::Sources sources()
    {
        StartupItemsService::Sources s;
        // Records the script under the mutex. It then throws when scriptFailure is set, and
        // otherwise returns scriptOutput unchanged.
        s.runAppleScript = [this](const std::string& script) -> std::string {
            std::lock_guard lock(mutex);
            scripts.push_back(script);
            if (scriptFailure) throw ShellRunner::CommandError(StartupItemsService::kOsascript, *scriptFailure);
            return scriptOutput;
        };
        s.openFolder = [this](const std::string& folder) { openedFolders.push_back(folder); };
        // Login items are looked up in the fixture home's .config/autostart.
        s.loginItemsFolder = [this] { return home + "/.config/autostart"; };
        // Dereferences `quarantine` on every call, so a store swapped in later by a test is the
        // one the service uses.
        s.quarantine = [this]() -> QuarantineService& { return *quarantine; };
        return s;
    }

    // A launchd job file; `binary` writes the binary form.
    std::string job(const std::string& folder, const std::string& name, const QVariantMap& dict, bool binary = false) const
    {
        // The same dictionary is written either as an XML or as a binary property list. The path
        // returned by writeFile is handed back so tests can check the file.
        const QByteArray bytes = binary ? PropertyList::toBinary(dict) : PropertyList::toXml(dict);
        return TestEnvironment::writeFile(folder + "/" + name, bytes.toStdString());
    }
    // When the label is empty, the Label key is left out entirely, so the scan must take its label
    // from the file name.
    static QVariantMap program(const QString& path, const QString& label = {})
    {
        QVariantMap d{{QStringLiteral("Program"), path}};
        if (!label.isEmpty()) d.insert(QStringLiteral("Label"), label);
        return d;
    }
    // The name may contain a subfolder, such as "x.service.d/10.conf", which is how the tests lay
    // drop-ins.
    std::string unit(const std::string& folder, const std::string& name, const std::string& text) const
    {
        return TestEnvironment::writeFile(folder + "/" + name, text);
    }
    // An executable that exists.
    std::string tool(const std::string& name) const { return TestEnvironment::writeFile(bin + "/" + name, "#!/bin/sh\n"); }

    // Leaves out every list-unit-files call, so tests see only the commands the service ran to
    // change something.
    std::vector<Command> commandsOf(const std::string& program)
    {
        std::lock_guard lock(mutex);
        std::vector<Command> out;
        for (const Command& c : commands)
            if (c.program == program && !(c.arguments.size() > 1 && c.arguments[1] == "list-unit-files")) out.push_back(c);
        return out;
    }

    // Guards commands and scripts, which the fakes write and commandsOf reads.
    std::mutex mutex;
    std::vector<Command> commands;
    // When set, any command whose arguments equal this vector fails with a CommandError.
    std::optional<std::vector<std::string>> failingCommand;
    std::vector<std::string> scripts;
    std::string scriptOutput;
    std::optional<std::string> scriptFailure;
    std::vector<std::string> openedFolders;
};

// Runs an operation of the service and waits until its `done`.
template <class Start>
bool await(Start start)
{
    // `done` is captured by reference, so the callback has to run before await returns. The result
    // is whatever waitUntil reports about the flag becoming true.
    bool done = false;
    start([&] { done = true; });
    return TestEnvironment::waitUntil([&] { return done; });
}
