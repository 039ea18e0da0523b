/*
 * Gives each startup domain and login-item kind its display text, and turns that text back into a
 * kind. Each enum's cases come as a fixed, ordered array so callers can loop over them.
 */
#include "startup/StartupItem.h"

QString StartupItem::rawValue(Domain domain)
{
    switch (domain) {
    case Domain::userAgent: return QStringLiteral("Your Login Items");
    case Domain::systemAgent: return QStringLiteral("System-wide Agents");
    case Domain::systemDaemon: return QStringLiteral("System Daemons");
    }
    // Reached only for a value outside the three cases, and then gives an empty string.
    return {};
}

const std::array<StartupItem::Domain, 3>& StartupItem::allDomains()
{
    static const std::array<Domain, 3> all = {Domain::userAgent, Domain::systemAgent, Domain::systemDaemon};
    return all;
}

QString BackgroundLoginItem::rawValue(Kind kind)
{
    return kind == Kind::app ? QStringLiteral("Login Apps") : QStringLiteral("Login Items");
}

std::optional<BackgroundLoginItem::Kind> BackgroundLoginItem::kindFromRawValue(const QString& text)
{
    for (Kind kind : allKinds())
        if (rawValue(kind) == text) return kind;
    return std::nullopt;
}

const std::array<BackgroundLoginItem::Kind, 2>& BackgroundLoginItem::allKinds()
{
    static const std::array<Kind, 2> all = {Kind::app, Kind::loginItem};
    return all;
}
