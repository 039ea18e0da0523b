// The quarantine store's files: the manifest ".manifest.json", a compact JSON array of records, keys
// in a fixed order, every "/" written as "\/", dates as seconds since 2001; and its write-ahead
// journal ".manifest.journal", one record per line without "fileName" and "purgeDays", or a line
// {"purge":[ids]} that announces deletions. A record
// with a companion file ends in a ninth key, "companion": {"originalPath", "quarantinePath"}, which
// readers that do not know it pass over. Written by our own writer (the exact form matters); read
// strictly. Used only by QuarantineService.
#pragma once

#include "quarantine/QuarantineItem.h"
#include "quarantine/QuarantineItemList.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QuarantineManifest {
inline const std::string kFileName = ".manifest.json";
inline const std::string kJournalFileName = ".manifest.journal";
// The manifest as it was before the last save: read when the manifest is refused or missing.
inline const std::string kPreviousFileName = ".manifest.json.previous";

// The largest manifest or journal the store reads (1 GiB, far beyond a store of millions of
// records); its writers never make a larger one. Tests lower it.
size_t fileSizeLimit();
void setFileSizeLimitForTests(size_t bytes);  // 0: back to the real limit

// The most bytes one record can take in the manifest (with its separating comma) or as a journal
// line: its original path (and its companion's), stored in `dir`, stamped with the date, category
// and purge period of `stamp`; its size counted at its longest.
class RecordSizeBound {
public:
    RecordSizeBound(const QuarantineItem& stamp, const std::string& dir);
    size_t operator()(std::string_view originalPath, std::string_view companionPath = {}) const;

private:
    size_t base_ = 0;
    size_t companionBase_ = 0;
    size_t dir_ = 0;
};

QByteArray encode(const std::vector<QuarantineItem>& items);
// The same text, made without a second copy of it.
std::string encodeText(const std::vector<QuarantineItem>& items);
// The same text handed to `sink` a piece (about 1 MiB) at a time, so that the whole of a large
// list is never held at once; stops at the first error `sink` returns, or with EFBIG's text when
// the text would pass the size the reader takes. Empty on success; `written` gets the bytes.
QString writeText(const QuarantineItemList& items, const std::function<QString(std::string_view)>& sink, uint64_t& written);

// The records in file order, or nothing when any record breaks the format (a missing key, a
// wrong kind, a size that is negative or fractional, a date outside the years 1970 to 9999, a
// fractional purge period, an id that is not a UUID, a "companion" without its two paths); `why`
// then says what. Other keys are ignored.
// Read from the parser's events, records built as they come: the memory taken is about that of the
// records, and a file of another shape is refused at its first value that does not fit.
std::optional<std::vector<QuarantineItem>> decode(std::string_view bytes, QString* why = nullptr);
std::optional<std::vector<QuarantineItem>> decode(const QByteArray& bytes, QString* why = nullptr);

// Journal lines, each ending in a line break.
QByteArray encodeJournal(const std::vector<QuarantineItem>& items);

// A journal line announcing that the records `ids` are being deleted for good.
QByteArray encodeJournalPurge(const std::vector<QUuid>& ids);

// What a journal holds: the records journalled before their moves, in file order ("fileName" taken
// from the original path, "purgeDays" 0), and the ids whose deletion was announced.
struct Journal {
    std::vector<QuarantineItem> entries;
    std::vector<QUuid> purged;
    int unreadableLines = 0;
    // Whether the only unreadable part is the last line, cut short (no line break after it): a
    // write a crash or a full disk stopped, whose moves never started.
    bool onlyTailCutShort = true;
};
Journal readJournal(std::string_view bytes);
// The records of a journal; a line that does not decode is skipped and counted in `unreadableLines`.
std::vector<QuarantineItem> decodeJournal(std::string_view bytes, int* unreadableLines = nullptr);
std::vector<QuarantineItem> decodeJournal(const QByteArray& bytes, int* unreadableLines = nullptr);

// The number text of a date: the shortest digits that read back as the same double, in plain
// decimal form (no ".0" on whole numbers), exponent form only beyond 1e16 or below 1e-4.
std::string numberText(double value);
}  // namespace QuarantineManifest
