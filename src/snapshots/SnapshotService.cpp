/*
 * Runs the snapshot tool through a Tools table, turns its printed listing into SnapshotInfo values
 * and falls back to an administrator command when a plain deletion fails. The blocking methods do
 * the work. The asynchronous ones copy the service into a ShellRunner::dispatch job and wrap the
 * blocking call in capture, so a runner error becomes a shared error value handed to the callback
 * on the context's thread. Tools sits behind a shared pointer to const, so copies share it without
 * mutating it.
 */
#include "snapshots/SnapshotService.h"

#include "foundation/NotificationCenter.h"
#include "platform/AdminRunner.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <algorithm>

namespace {
const QString kCommandFailedFormat = QStringLiteral("Command '%1' failed: %2");

// Runs `body` and keeps the runner error it throws for the caller's thread.
ShellRunner::Result capture(const std::function<std::string()>& body)
{
    // Each known error is copied into a shared pointer of its own concrete type, so description()
    // keeps its override when read on another thread; exceptions of other types are not caught
    // here.
    try {
        return ShellRunner::Result::success(body());
    } catch (const SnapshotService::SnapshotError& e) {
        return ShellRunner::Result::failure(std::make_shared<SnapshotService::SnapshotError>(e));
    } catch (const ShellRunner::CommandError& e) {
        return ShellRunner::Result::failure(std::make_shared<ShellRunner::CommandError>(e));
    } catch (const ShellRunner::LaunchError& e) {
        return ShellRunner::Result::failure(std::make_shared<ShellRunner::LaunchError>(e));
    }
}

// Reads count decimal digits starting at from; any non-digit gives −1 ("1x" gives −1). The caller
// must keep from + count within the string.
int digits(const QString& s, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = s.at(i);
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}
}  // namespace

SnapshotService::SnapshotError SnapshotService::SnapshotError::commandFailed(std::string path, std::string output)
{
    return SnapshotError(std::move(path), std::move(output));
}

QString SnapshotService::SnapshotError::description() const
{
    return kCommandFailedFormat.arg(QString::fromStdString(path), QString::fromStdString(output));
}

SnapshotService::Tools SnapshotService::defaultTools()
{
    return standInTools([] { return LocalSnapshotTool(); });
}

SnapshotService::Tools SnapshotService::standInTools(std::function<LocalSnapshotTool()> standIn)
{
    // This system has no snapshot tool of its own; btrfs answers in its place.
    Tools tools;
    // kTool never reaches the system: its arguments go to a LocalSnapshotTool made afresh for each
    // call, while any other executable really runs with both streams merged.
    tools.run = [standIn](const std::string& executable, const std::vector<std::string>& arguments) {
        if (executable == kTool) return standIn().answer(arguments);
        return ShellRunner::execute(executable, arguments, nullptr, {.mergeStreams = true});
    };
    tools.adminDeletion = [standIn](const std::string& stamp) { return standIn().deletionCommand(stamp); };
    // A refusal comes from btrfs; naming a tool this system does not have would mislead.
    tools.ranProgram = [standIn](const std::string& executable) {
        return executable == kTool ? standIn().program() : executable;
    };
    return tools;
}

// The tools go into one immutable shared block, so copying the service, as both asynchronous forms
// do, shares the same functions.
SnapshotService::SnapshotService(Tools tools) : tools_(std::make_shared<const Tools>(std::move(tools))) {}

std::string SnapshotService::runCommand(const std::string& executable, const std::vector<std::string>& arguments) const
{
    // A launch error thrown by run passes through unchanged; only a non-zero status becomes
    // SnapshotError.
    const ShellRunner::Exit exit = tools_->run(executable, arguments);
    std::string output = ShellRunner::utf8OrEmpty(exit.out);
    if (exit.status != 0)
        throw SnapshotError::commandFailed(tools_->ranProgram ? tools_->ranProgram(executable) : executable, std::move(output));
    return output;
}

std::optional<Date> SnapshotService::dateOfStamp(const QString& stamp)
{
    // "yyyy-MM-dd-HHmmss", every field its full width, read strictly in the local time zone.
    if (stamp.size() != 17 || stamp[4] != u'-' || stamp[7] != u'-' || stamp[10] != u'-') return std::nullopt;
    // With dashes already checked at 4, 7 and 10, the fields sit at 0–3, 5–6, 8–9, 11–12, 13–14
    // and 15–16; a stamp ending in a carriage return has 18 characters and fails the length test.
    const int year = digits(stamp, 0, 4), month = digits(stamp, 5, 2), day = digits(stamp, 8, 2);
    const int hour = digits(stamp, 11, 2), minute = digits(stamp, 13, 2), second = digits(stamp, 15, 2);
    const QDate date(year, month, day);  // Gregorian; invalid for month 13 or 31 April
    const QTime time(hour, minute, second);
    // A −1 month, day or time field makes QDate or QTime invalid, but year −1 is a valid QDate,
    // hence the separate year test.
    if (year < 0 || !date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime moment(date, time, Qt::LocalTime);
    if (!moment.isValid()) return std::nullopt;
    return Date::fromQDateTime(moment);
}

std::optional<QString> SnapshotService::stampOf(const QString& name)
{
    const QStringList parts = name.split(u'.');
    if (parts.size() < 4) return std::nullopt;
    return parts[3];
}

std::vector<SnapshotInfo> SnapshotService::parseSnapshots(const std::string& output)
{
    std::vector<SnapshotInfo> snapshots;
    for (const QString& raw : QString::fromStdString(output).split(u'\n')) {
        // Blanks and tabs only: a carriage return stays and spoils the stamp, as it would the tool's.
        qsizetype first = 0, last = raw.size();
        while (first < last && (raw[first] == u' ' || raw[first] == u'\t')) ++first;
        while (last > first && (raw[last - 1] == u' ' || raw[last - 1] == u'\t')) --last;
        const QString line = raw.mid(first, last - first);
        // Lines without the prefix, and those whose stamp is missing or unreadable, are dropped
        // silently, so output naming no snapshot yields an empty vector.
        if (!line.startsWith(kNamePrefix)) continue;
        const std::optional<QString> stamp = stampOf(line);
        const std::optional<Date> date = stamp ? dateOfStamp(*stamp) : std::nullopt;
        if (!date) continue;
        // Every parse makes new UUIDs, so the same snapshot gets a different id on each listing.
        snapshots.push_back(SnapshotInfo{QUuid::createUuid(), line, *date, std::nullopt, kVolumeName});
    }
    std::stable_sort(snapshots.begin(), snapshots.end(),
                     [](const SnapshotInfo& a, const SnapshotInfo& b) { return a.date > b.date; });
    return snapshots;
}

std::vector<SnapshotInfo> SnapshotService::listSnapshots() const
{
    return parseSnapshots(runCommand(kTool, {"listlocalsnapshots", "/"}));
}

void SnapshotService::deleteSnapshot(const std::string& dateString, AdminRunner& admin) const
{
    // Any runner error from the plain attempt, a failed status or a failed launch, leads to the
    // administrator attempt.
    try {
        runCommand(kTool, {"deletelocalsnapshots", dateString});
    } catch (const ShellRunner::Error&) {
        // Only a snapshot the listing names, by its ID looked up now, is offered to the administrator.
        const std::optional<LocalSnapshotTool::Command> command = tools_->adminDeletion(dateString);
        // With no single matching snapshot, the plain attempt's error is rethrown unchanged.
        if (!command) throw;
        try {
            admin.run(command->program, command->arguments);
        } catch (const ShellRunner::CommandError& e) {
            // A refused administrator run becomes SnapshotError naming the command it ran; other
            // errors from admin.run pass through.
            throw SnapshotError::commandFailed(e.command, e.output);
        }
    }
    // Reached only after one of the two attempts succeeded.
    NotificationCenter::shared().post(Notifications::diskSpaceChanged);
}

void SnapshotService::listSnapshots(QObject* context, ListingCallback done) const
{
    // The worker writes the listing here and returns an empty string; the callback moves it out
    // only when the result is ok.
    auto parsed = std::make_shared<std::vector<SnapshotInfo>>();
    ShellRunner::dispatch(
        [service = *this, parsed] {
            return capture([&] {
                *parsed = service.listSnapshots();
                return std::string();
            });
        },
        context,
        [parsed, done = std::move(done)](const ShellRunner::Result& result) {
            Listing listing;
            if (result.ok()) listing.snapshots = std::move(*parsed);
            else listing.error = result.sharedError();
            done(listing);
        });
}

void SnapshotService::deleteSnapshot(const std::string& dateString, QObject* context, DeletionCallback done) const
{
    ShellRunner::dispatch(
        [service = *this, dateString, admin = AdminRunner::held()] {
            return capture([&] {
                service.deleteSnapshot(dateString, *admin);
                return std::string();
            });
        },
        context,
        [done = std::move(done)](const ShellRunner::Result& result) {
            done(result.ok() ? nullptr : result.sharedError());
        });
}
