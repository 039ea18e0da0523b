// A per-user key-value preference store for one domain, kept as an XML property list
// ($XDG_CONFIG_HOME/tarnby/<domain>.plist) whose values keep their kinds. Every change is written
// to disk at once, atomically, and never past what the reader takes: values that would take the
// file past kMaxFileSize are left out of it, and of the store, largest first. A file that cannot be
// read is set aside, except one this user may not read (another user's), which stays as it is and
// is never written over: changes then last only for the run. Thread-safe.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class UserDefaults {
public:
    static inline const QString kAppDomain = QStringLiteral("com.tarnby.app");
    // A larger settings file is unreadable.
    static constexpr size_t kMaxFileSize = 1024 * 1024;
    // A value whose entry in the file is at most this long counts as small: one that this process
    // has read or written is left out only after every other value.
    static constexpr size_t kSmallEntrySize = 4096;

    // A store over one file. A read-only store never writes (another application's domain).
    explicit UserDefaults(std::string filePath, bool readOnly = false);

    // The application's own domain; follows $XDG_CONFIG_HOME so each test gets its own.
    static UserDefaults& standard();
    static std::string pathForDomain(const QString& domain);
    // Another application's domain, read from <home>/Library/Preferences/<domain>.plist when
    // present; `home` is the user's home folder unless given.
    static std::unique_ptr<UserDefaults> foreignDomain(const QString& domain, const std::string& home = {});

    const std::string& filePath() const { return path_; }

    QVariant object(const QString& key) const;  // invalid when absent
    bool contains(const QString& key) const;
    // Typed reads: nullopt when absent or stored as another kind. An integer read accepts a whole
    // double; a double read accepts an integer.
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QStringList> stringArray(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Why the last write failed or left values out (naming them), or empty.
    QString lastWriteError() const;

private:
    void load();
    void save();
    // Leaves values out of the store until its XML fits the read cap; returns their keys and the
    // XML that fits.
    QStringList dropUntilFits(QByteArray& xml);

    std::string path_;
    bool readOnly_;
    bool kept_ = false;  // the file could not be read for want of rights: nothing is written over it
    mutable std::mutex mutex_;
    QVariantMap values_;
    // The keys this process has asked for or set: the program's own settings among them.
    mutable QSet<QString> used_;
    QString lastWriteError_;
};
