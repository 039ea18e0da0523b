// The last ten cleanups, newest first, kept as a JSON array in the user default
// "lastCleanupRecords" (a data value). Every instance reads and writes the same list; the last
// decode is kept, keyed by the stored bytes, so a list that did not change is not decoded again.
// Main thread.
#pragma once

#include "foundation/Clock.h"
#include "foundation/Date.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UserDefaults;

struct CleanupRecord {
    Date date;
    int64_t filesRemoved = 0;
    uint64_t bytesFreed = 0;
    std::map<std::string, uint64_t> categories;  // category name (UTF-8) -> bytes

    bool operator==(const CleanupRecord&) const = default;
};

class CleanupHistory {
public:
    static inline const QString key = QStringLiteral("lastCleanupRecords");
    // Where a stored value that is not a JSON array is copied before a save replaces it.
    static inline const QString unreadableKey = QStringLiteral("lastCleanupRecords.unreadable");
    static constexpr int kLimit = 10;

    CleanupHistory();
    CleanupHistory(UserDefaults& defaults, Clock& clock, QTimeZone zone = QTimeZone::systemTimeZone());

    void save(const CleanupRecord& record);
    std::vector<CleanupRecord> loadAll() const;
    // The same list without a copy: screens that read it on every paint use this.
    std::shared_ptr<const std::vector<CleanupRecord>> records() const;
    // Whole calendar days (in the time zone given) since the newest record that removed a file;
    // absent when there is none.
    std::optional<int64_t> daysSinceLastCleanup() const;

    // The JSON text of a list, as stored; exposed for tests of the stored form.
    static QByteArray encode(const std::vector<CleanupRecord>& records);
    // Records that decode; a record that does not (a missing or mistyped value, a date outside
    // the years 1970 to 9999, a negative count) is dropped alone. nullopt when the text is not a
    // JSON array at all.
    static std::optional<std::vector<CleanupRecord>> decode(const QByteArray& json);
    // How many texts decode has gone through in this process (tests and benchmarks).
    static uint64_t decodeCount();

private:
    UserDefaults& defaults_;
    Clock& clock_;
    QTimeZone zone_;
};
