// The records of the Startup module: a job that starts on its own (a launchd job file, or a
// systemd service unit) with the domain it belongs to, and a login app. Plain values, made by
// StartupItemsService and drawn by its screen.
#pragma once

#include "platform/WalkedItem.h"

#include <QString>
#include <QUuid>
#include <array>
#include <optional>
#include <string>

struct StartupItem {
    // The raw value of a domain is the title of its section on screen; the order of the cases is
    // the scan order and the display order.
    enum class Domain { userAgent, systemAgent, systemDaemon };
    static QString rawValue(Domain domain);
    static const std::array<Domain, 3>& allDomains();

    // A systemd service unit: its name and the manager that runs it.
    struct Unit {
        enum class Scope { user, global, system };
        std::string name;
        Scope scope = Scope::user;
        bool operator==(const Unit&) const = default;
    };

    QUuid id;
    QString label;
    std::string plistPath;  // the job's file (for a unit, the file that defines it)
    std::optional<std::string> programPath;
    Domain domain = Domain::userAgent;
    bool isEnabled = true;
    bool isOrphaned = false;
    std::optional<Unit> unit;  // present for a systemd unit
    // The job's file as the listing found it below its folder: what the user's own changes act on.
    // Absent when it could not be looked at.
    std::optional<WalkedItem> file;

    bool operator==(const StartupItem&) const = default;
};

struct BackgroundLoginItem {
    enum class Kind { app, loginItem };
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString& text);
    static const std::array<Kind, 2>& allKinds();

    QUuid id;
    QString name;
    std::optional<QString> developer;
    std::optional<std::string> executablePath;
    std::optional<QString> bundleIdentifier;
    Kind kind = Kind::app;
    bool isEnabled = true;
    bool isOrphaned = false;

    bool operator==(const BackgroundLoginItem&) const = default;
};
