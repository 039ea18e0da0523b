/*
 * Holds one settings domain as a property-list file. The constructor loads it into an in-memory
 * map, and each set() or remove() rewrites the whole file atomically unless the instance is
 * read-only or the file is kept. Typed getters return a value only when its stored type matches.
 * Every read and write records its key in used_, which dropUntilFits() uses to spare small keys in
 * use when an oversized file must shed values. An unparsable file is set aside, and one this user
 * may not read is kept and never written.
 */
#include "platform/UserDefaults.h"

#include "foundation/AtomicFile.h"
#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "platform/FileReading.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcStorage, "com.tarnby.app.storage")

UserDefaults::UserDefaults(std::string filePath, bool readOnly) : path_(std::move(filePath)), readOnly_(readOnly)
{
    load();
}

std::string UserDefaults::pathForDomain(const QString& domain)
{
    std::string config;
    // An unset or empty XDG_CONFIG_HOME falls back to ~/.config; the file is <config>/<fixed
    // folder>/<domain>.plist.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) config = xdg;
    else config = Paths::join(Paths::homeDirectory(), ".config");
    return Paths::join(Paths::join(config, "tarnby"), domain.toStdString() + ".plist");
}

UserDefaults& UserDefaults::standard()
{
    struct Holder {
        std::unique_ptr<UserDefaults> defaults;
    };
    Holder& holder = SharedHolder<Holder>::get([] { return new Holder; });
    const std::string path = pathForDomain(kAppDomain);
    // The path is recomputed on each call, and a new instance replaces the held one when it
    // differs, so a changed config home gets its own file.
    if (!holder.defaults || holder.defaults->filePath() != path) holder.defaults = std::make_unique<UserDefaults>(path);
    return *holder.defaults;
}

std::unique_ptr<UserDefaults> UserDefaults::foreignDomain(const QString& domain, const std::string& home)
{
    // An empty home means the current user's; these files are opened read-only, so load() neither
    // cleans up nor sets them aside.
    const std::string path = Paths::join(Paths::join(home.empty() ? Paths::homeDirectory() : home, "Library/Preferences"),
                                         domain.toStdString() + ".plist");
    return std::make_unique<UserDefaults>(path, true);
}

void UserDefaults::load()
{
    // A save a kill cut short left its temporary beside the file.
    if (!readOnly_) AtomicFile::removeLeftovers(path_);
    // Never blocks: a FIFO or device where the file should be is unreadable.
    int error = 0;
    const std::optional<std::string> bytes = FileReading::readSmallFile(path_, kMaxFileSize, &error);
    // A missing file is no error: the settings start empty and nothing is logged.
    if (!bytes && error == ENOENT) return;
    if (bytes) {
        const auto parsed = PropertyList::parse(QByteArray::fromStdString(*bytes));
        if (parsed && parsed->typeId() == QMetaType::QVariantMap) {
            values_ = parsed->toMap();
            return;
        }
    } else {
        qCCritical(lcStorage).noquote() << (QStringLiteral("Cannot read settings %1: %2")
                                           .arg(QString::fromStdString(path_), QString::fromStdString(FileReading::errorText(error))));
    }
    // Reached on a parse failure, a non-dictionary top level, or a read error; a read-only
    // instance just keeps its empty values.
    if (readOnly_) return;
    // A file this user may not read (left as root's by a run as root) is whole: kept where it is,
    // and never replaced by what this run changes.
    if (!bytes && (error == EACCES || error == EPERM)) {
        kept_ = true;
        return;
    }
    // Keep what cannot be read rather than overwrite it with the next change.
    const std::string aside = AtomicFile::setAside(path_);
    qCCritical(lcStorage).noquote() << (QStringLiteral("Settings file %1 is unreadable; kept as %2")
                                   .arg(QString::fromStdString(path_), QString::fromStdString(aside)));
}

namespace {
// Names the keys of a log line or error, the first few of a long list.
QString keyList(const QStringList& keys)
{
    constexpr qsizetype kNamed = 10;
    QString text = keys.mid(0, kNamed).join(QStringLiteral(", "));
    // With 13 keys the text is the first 10 joined by ", " followed by " and 3 more".
    if (keys.size() > kNamed) text += QStringLiteral(" and %1 more").arg(keys.size() - kNamed);
    return text;
}
}  // namespace

void UserDefaults::save()
{
    // Runs under the lock that set() and remove() take; a kept file is never written, and the
    // reason stands as the last write error.
    if (readOnly_) return;
    if (kept_) {
        lastWriteError_ = QStringLiteral("the settings file cannot be read and is kept as it is");
        return;
    }
    QDir().mkpath(QString::fromStdString(Paths::parentPath(path_)));
    // A file the reader would refuse loses every setting at the next start (and shows onboarding
    // again): what does not fit is left out instead, the largest values first.
    QByteArray xml = PropertyList::toXml(values_);
    // Values dropped to fit are removed from memory as well, not only from the file.
    const QStringList unstored = static_cast<size_t>(xml.size()) > kMaxFileSize ? dropUntilFits(xml) : QStringList();
    const QString notStored =
        unstored.isEmpty() ? QString()
                           : QStringLiteral("Not stored, the settings file would pass %1 MiB: %2").arg(kMaxFileSize >> 20).arg(keyList(unstored));
    if (!notStored.isEmpty())
        qCCritical(lcStorage).noquote() << QStringLiteral("Settings %1: %2").arg(QString::fromStdString(path_), notStored);
    // Owner-only permissions; a write error takes precedence in lastWriteError_, otherwise the
    // note of dropped keys becomes it.
    lastWriteError_ = AtomicFile::write(path_, xml, 0600);
    if (!lastWriteError_.isEmpty())
        qCCritical(lcStorage).noquote() << (QStringLiteral("Cannot write settings %1: %2")
                                       .arg(QString::fromStdString(path_), lastWriteError_));
    else lastWriteError_ = notStored;
}

QStringList UserDefaults::dropUntilFits(QByteArray& xml)
{
    // Each value's share of the file: a list of it alone, less an empty list.
    const qsizetype frame = PropertyList::toXml(QVariantMap()).size();
    struct Entry {
        QString key;
        qsizetype size;
        bool ownSmall;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(values_.size()));
    for (auto it = values_.cbegin(); it != values_.cend(); ++it) {
        const qsizetype size = PropertyList::toXml(QVariantMap{{it.key(), it.value()}}).size() - frame;
        entries.push_back({it.key(), size, static_cast<size_t>(size) <= kSmallEntrySize && used_.contains(it.key())});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Small entries used this run sort last; before them larger shares come first and equal
        // sizes go by key, so the dropping order is fixed.
        if (a.ownSmall != b.ownSmall) return b.ownSmall;
        if (a.size != b.size) return a.size > b.size;
        return a.key < b.key;
    });
    QStringList dropped;
    size_t next = 0;
    // With a limit of 1,000 bytes, text of 1,300 and shares of 250 and 100 drops both (1,300,
    // 1,050, 950), then rebuilds the text; if it still exceeds the limit, the outer loop drops
    // more, ending when it fits or every value is gone.
    while (static_cast<size_t>(xml.size()) > kMaxFileSize && next < entries.size()) {
        // Left out by the shares, then checked on the text itself.
        for (qsizetype estimate = xml.size(); static_cast<size_t>(estimate) > kMaxFileSize && next < entries.size(); ++next) {
            estimate -= entries[next].size;
            values_.remove(entries[next].key);
            dropped << entries[next].key;
        }
        xml = PropertyList::toXml(values_);
    }
    return dropped;
}

QVariant UserDefaults::object(const QString& key) const
{
    std::lock_guard lock(mutex_);
    // Even a read of a missing key records it in used_, which is what marks a small entry as in
    // use.
    used_.insert(key);
    return values_.value(key);
}

bool UserDefaults::contains(const QString& key) const
{
    std::lock_guard lock(mutex_);
    used_.insert(key);
    return values_.contains(key);
}

std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        // A double counts only when finite and whole within the bounds shown: 3.0 gives 3, while
        // 3.5, infinity and 1e19 give nothing.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    // Integers widen to double; strings and booleans give nothing.
    case QMetaType::LongLong: return v.toDouble();
    default: return std::nullopt;
    }
}

std::optional<bool> UserDefaults::boolean(const QString& key) const
{
    const QVariant v = object(key);
    // No conversion: an integer 1 or the string "true" gives nothing.
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    return std::nullopt;
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QString) return v.toString();
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList out;
    for (const QVariant& item : v.toList()) {
        // One non-string item makes the whole result nothing; an empty list gives an empty
        // QStringList.
        if (item.typeId() != QMetaType::QString) return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return std::nullopt;
}

void UserDefaults::set(const QString& key, const QVariant& value)
{
    // An invalid value removes the key; the forward comes before the lock because remove() takes
    // the mutex itself.
    if (!value.isValid()) return remove(key);
    std::lock_guard lock(mutex_);
    used_.insert(key);
    values_.insert(key, value);
    save();
}

void UserDefaults::remove(const QString& key)
{
    std::lock_guard lock(mutex_);
    used_.insert(key);
    values_.remove(key);
    save();
}

QString UserDefaults::lastWriteError() const
{
    std::lock_guard lock(mutex_);
    return lastWriteError_;
}
