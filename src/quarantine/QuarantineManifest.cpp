/*
 * Turns quarantine records into JSON text and back, in two forms: a manifest that is one array of
 * full records, and a journal with one record or one purge line per line. Writing goes through
 * appendRecord and its own string escaper, either built whole (encodeText, encode), streamed in
 * pieces to a sink under a size limit (writeText), or written as journal lines. RecordSizeBound
 * estimates a record's size from its paths before the record is written. Reading goes through
 * RecordReader, an event handler over nlohmann's SAX parser that fills items directly and stops at
 * the first shape error with a reason. readJournal splits a journal at line breaks, takes purge
 * lines by an exact pattern and reads every other line as one record.
 */
#include "quarantine/QuarantineManifest.h"

#include "foundation/Paths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace QuarantineManifest {

namespace {
void appendString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out.push_back(kHex[(c >> 4) & 0xf]);
                out.push_back(kHex[c & 0xf]);
            } else {
                out.push_back(c);  // UTF-8 bytes go out as they are
            }
        }
    }
    out.push_back('"');
}

void appendKey(std::string& out, std::string_view key)
{
    appendString(out, key);
    out.push_back(':');
}
}  // namespace

// Formats a double for JSON. to_chars with scientific format and no precision gives the shortest
// digits that read back to the same value. Exponents from -4 to 15 are then rewritten as plain
// decimals, and anything outside that range, such as "1.5e+20", is returned in scientific form.
std::string numberText(double value)
{
    if (!std::isfinite(value)) return "0";  // never produced by a clock; JSON cannot hold it
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, r.ptr);
    const size_t e = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + e + 1);
    if (exponent < -4 || exponent > 15) return sci;

    std::string mantissa = sci.substr(0, e);
    std::string sign;
    if (mantissa[0] == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (const char c : mantissa)
        if (c != '.') digits.push_back(c);

    // The mantissa's digits, without the point, are placed by the exponent. For 1.2345e+03 the
    // digits "12345" with four integer digits give "1234.5", 7.5e+02 is padded to "750", and
    // 1.5e-03 gives "0.0015". Zero prints as "0e+00", so it comes out as "0".
    std::string out;
    if (exponent < 0) {
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        const size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out = digits + std::string(intDigits - digits.size(), '0');
        } else {
            out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return sign + out;
}

namespace {
// The keys of a record in their fixed order; a journal entry stops before "fileName".
void appendRecord(std::string& out, const QuarantineItem& item, bool journalEntry)
{
    out.push_back('{');
    appendKey(out, "id");
    appendString(out, item.idText().toStdString());
    out.push_back(',');
    appendKey(out, "originalPath");
    appendString(out, item.originalPath);
    out.push_back(',');
    appendKey(out, "quarantinePath");
    appendString(out, item.quarantinePath);
    out.push_back(',');
    appendKey(out, "size");
    // The size is a bare unsigned integer of up to 20 digits for 2^64 - 1, and RecordSizeBound
    // measures that widest form.
    out += std::to_string(item.size);
    out.push_back(',');
    appendKey(out, "quarantineDate");
    // The date goes out as seconds since the reference date through numberText, so fractional
    // seconds keep their shortest exact digits.
    out += numberText(item.quarantineDate.secondsSinceReferenceDate());
    out.push_back(',');
    appendKey(out, "categoryName");
    appendString(out, item.categoryName.toStdString());
    // Journal entries leave out fileName and purgeDays; the reader rebuilds fileName from
    // originalPath when it reads them back.
    if (!journalEntry) {
        out.push_back(',');
        appendKey(out, "fileName");
        appendString(out, item.fileName.toStdString());
        out.push_back(',');
        appendKey(out, "purgeDays");
        out += std::to_string(item.purgeDays);
    }
    // Only records that have one: every other record keeps its eight keys.
    if (item.companion) {
        out.push_back(',');
        appendKey(out, "companion");
        out.push_back('{');
        appendKey(out, "originalPath");
        appendString(out, item.companion->originalPath);
        out.push_back(',');
        appendKey(out, "quarantinePath");
        appendString(out, item.companion->quarantinePath);
        out.push_back('}');
    }
    out.push_back('}');
}
}  // namespace

namespace {
// Zero means no override, so fileSizeLimit falls back to 2^30 bytes.
size_t g_fileSizeLimitForTests = 0;

// The bytes of `text` as appendString writes it, quotes included.
size_t escapedLength(std::string_view text)
{
    size_t n = 2;
    for (const char c : text) {
        switch (c) {
        case '"': case '\\': case '/': case '\b': case '\f': case '\n': case '\r': case '\t': n += 2; break;
        default: n += static_cast<unsigned char>(c) < 0x20 ? 6 : 1;
        }
    }
    return n;
}
}  // namespace

size_t fileSizeLimit() { return g_fileSizeLimitForTests ? g_fileSizeLimitForTests : size_t{1} << 30; }

void setFileSizeLimitForTests(size_t bytes) { g_fileSizeLimitForTests = bytes; }

// Measures the fixed part of a record once, from a copy of the stamp with its texts cleared and
// its size set to 2^64 - 1, the widest decimal. The stamp's id, date, category and purgeDays stay
// in, so those parts are counted as the stamp prints them.
RecordSizeBound::RecordSizeBound(const QuarantineItem& stamp, const std::string& dir)
{
    // A record of empty texts at its longest size; what the texts add comes on top.
    QuarantineItem empty = stamp;
    empty.originalPath.clear();
    empty.quarantinePath.clear();
    empty.fileName.clear();
    empty.size = std::numeric_limits<uint64_t>::max();
    std::string out;
    appendRecord(out, empty, false);
    base_ = out.size() + 1;  // the comma before it, or the line break after a journal line
    empty.companion = QuarantineItem::Companion{};
    out.clear();
    appendRecord(out, empty, false);
    // companionBase_ is what an empty companion object adds, commas and keys included. dir_ is the
    // folder's escaped length without its quotes.
    companionBase_ = out.size() + 1 - base_;
    dir_ = escapedLength(dir) - 2;
}

// Returns an upper bound in bytes for a full record with these paths. It adds base_, the escaped
// original path, its stored path and the file name taken from the last component, plus the
// companion's parts when a companion path is given.
size_t RecordSizeBound::operator()(std::string_view originalPath, std::string_view companionPath) const
{
    // A stored path is the folder, "/", eight digits, "_" and at most the whole last name.
    auto stored = [&](std::string_view path) { return dir_ + 2 + 9 + escapedLength(Paths::lastComponent(std::string(path))) - 2; };
    // In stored, the 2 is the slash written as "\/" and the 9 is the eight digits and the
    // underscore. For folder "/q" (dir_ 3) and path "/a/b.txt" (last name escaped to 7 with
    // quotes), stored gives 3 + 2 + 9 + 7 - 2 = 19, the length of "\/q\/12345678_b.txt".
    const size_t name = escapedLength(Paths::lastComponent(std::string(originalPath))) - 2;
    size_t n = base_ + escapedLength(originalPath) - 2 + stored(originalPath) + name;
    if (!companionPath.empty()) n += companionBase_ + escapedLength(companionPath) - 2 + stored(companionPath);
    return n;
}

// Works in two passes. The first writes each record into a scratch string only to count it, adding
// one per record for its comma, which is one more than needed. The second writes into a string
// reserved to that total.
std::string encodeText(const std::vector<QuarantineItem>& items)
{
    // Reserved whole: a list of hundreds of megabytes is not grown (and copied) as it is written.
    size_t length = 2;
    std::string record;
    for (const QuarantineItem& item : items) {
        record.clear();
        appendRecord(record, item, false);
        length += record.size() + 1;
    }
    std::string out;
    out.reserve(length);
    out.push_back('[');
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendRecord(out, items[i], false);
    }
    out.push_back(']');
    return out;
}

// Streams the manifest to sink in pieces of about 1 MiB, so the whole text is never held at once.
// The sink returns an empty string on success or a reason, and the first non-empty reason ends the
// write. written holds the bytes counted so far, including any piece that crossed the limit.
QString writeText(const QuarantineItemList& items, const std::function<QString(std::string_view)>& sink, uint64_t& written)
{
    constexpr size_t kPiece = size_t{1} << 20;
    std::string piece;
    piece.reserve(kPiece + 4096);
    written = 0;
    // The limit is checked before the piece reaches the sink. A piece that would take the total
    // past fileSizeLimit is never passed on, and the reason returned is the system text for EFBIG.
    auto flush = [&]() -> QString {
        written += piece.size();
        if (written > fileSizeLimit()) return QString::fromLocal8Bit(std::strerror(EFBIG));
        QString e = sink(piece);
        piece.clear();
        return e;
    };
    piece.push_back('[');
    bool first = true;
    for (const QuarantineItem& item : items) {
        if (!first) piece.push_back(',');
        first = false;
        appendRecord(piece, item, false);
        // A piece is flushed only after a whole record, so it can run past kPiece by up to one
        // record's length.
        if (piece.size() >= kPiece)
            if (QString e = flush(); !e.isEmpty()) return e;
    }
    piece.push_back(']');
    // The last flush always runs, so an empty list still writes "[]".
    return flush();
}

QByteArray encode(const std::vector<QuarantineItem>& items)
{
    const std::string out = encodeText(items);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

// Writes one record per line, each in the short journal form and ended by '\n'. An empty list
// gives empty bytes.
QByteArray encodeJournal(const std::vector<QuarantineItem>& items)
{
    std::string out;
    for (const QuarantineItem& item : items) {
        appendRecord(out, item, true);
        out.push_back('\n');
    }
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

namespace {
using json = nlohmann::json;

// Bounds for the float-to-integer checks. 2^63 and 2^64 themselves do not fit, so the upper side
// uses <.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// Accepts exactly 36 characters, with '-' at indexes 8, 13, 18 and 23 and hex digits of either
// case everywhere else. Braced or other forms are refused before QUuid sees the text.
bool isUuidText(const std::string& s)
{
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// A JSON number as the parser reported it: written with "-" (signed, "-0" too), without (unsigned),
// or with a fraction or exponent (float).
struct Number {
    enum class Kind { signedInt, unsignedInt, floating } kind;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;

    // size is read through this: 12 and 12.0 both give 12, while -1, 1.5 and 1e20 give nothing.
    std::optional<uint64_t> asUnsigned() const
    {
        switch (kind) {
        case Kind::unsignedInt: return u;
        case Kind::signedInt: return i < 0 ? std::nullopt : std::optional<uint64_t>(static_cast<uint64_t>(i));
        case Kind::floating:
            if (d >= 0 && d < kTwoTo64 && std::trunc(d) == d) return static_cast<uint64_t>(d);
        }
        return std::nullopt;
    }
    // purgeDays is read through this, so negative whole numbers pass. An unsigned value above 2^63
    // - 1 is refused.
    std::optional<int64_t> asSigned() const
    {
        switch (kind) {
        case Kind::unsignedInt:
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
            return static_cast<int64_t>(u);
        case Kind::signedInt: return i;
        case Kind::floating:
            if (d >= -kTwoTo63 && d < kTwoTo63 && std::trunc(d) == d) return static_cast<int64_t>(d);
        }
        return std::nullopt;
    }
    // quarantineDate takes any kind of number this way, with integers converted to double.
    double asDouble() const { return kind == Kind::floating ? d : kind == Kind::signedInt ? double(i) : double(u); }
};

// Reads records straight from the parser's events, without building the document: the list (a
// manifest) or one record (a journal line). Anything that is not the record shape stops the parse
// at once, with the reason; values of keys it does not know are passed over without being kept.
// Most records of a store share a few categories: one text each, shared by all their records.
struct CategoryTexts {
    // Only the last category seen is kept. A run of records with the same category shares one
    // QString, but alternating categories are converted each time.
    std::string last;
    QString text;
};

// Level tracks where the parser is: top, then list after '[' in a manifest, record inside an
// object, companion inside a record's companion object, and done once the list or single record
// closes. field_ is set by each key and kept until the next key, so every value is judged by the
// key before it.
class RecordReader : public nlohmann::json_sax<json> {
public:
    RecordReader(bool journalEntries, bool oneRecord, std::vector<QuarantineItem>& out, CategoryTexts& categories)
        : journal_(journalEntries), oneRecord_(oneRecord), out_(out), categories_(categories)
    {
    }
    const QString& why() const { return why_; }

    // Null, boolean and binary values are all handled as the same kind of scalar. They are ignored
    // where nothing is read; otherwise they are the wrong kind for the current key.
    bool null() override { return scalar(Value::null); }
    bool boolean(bool) override { return scalar(Value::other); }
    bool number_integer(number_integer_t v) override { return number({Number::Kind::signedInt, v, 0, 0}); }
    bool number_unsigned(number_unsigned_t v) override { return number({Number::Kind::unsignedInt, 0, v, 0}); }
    bool number_float(number_float_t v, const string_t&) override { return number({Number::Kind::floating, 0, 0, v}); }
    bool binary(binary_t&) override { return scalar(Value::other); }
    bool string(string_t& v) override
    {
        // Strings under an unknown key, or anywhere inside a skipped value, are dropped.
        if (skipping_ || (level_ == Level::record && field_ == Field::unknown)) return true;
        if (level_ == Level::companion) {
            // Inside a companion, only originalPath and quarantinePath are kept. companionField_
            // is 1 or 2 for them, so its value doubles as the bit recorded in seenCompanion_; for
            // other keys it is 0 and changes nothing.
            if (companionField_ == 1) companion_.originalPath = std::move(v);
            else if (companionField_ == 2) companion_.quarantinePath = std::move(v);
            seenCompanion_ |= static_cast<unsigned>(companionField_);
            return true;
        }
        if (level_ != Level::record) return fail(level_ == Level::top ? QStringLiteral("not an array") : kNotObject);
        switch (field_) {
        case Field::id:
            if (!isUuidText(v)) return fail(QStringLiteral("\"id\" is not a UUID"));
            item_.id = QUuid::fromString(QLatin1String(v.c_str()));
            break;
        case Field::originalPath: item_.originalPath = std::move(v); break;
        case Field::quarantinePath: item_.quarantinePath = std::move(v); break;
        case Field::categoryName:
            if (v != categories_.last) {
                categories_.last = v;
                categories_.text = QString::fromStdString(v);
            }
            item_.categoryName = categories_.text;
            break;
        case Field::fileName: item_.fileName = QString::fromStdString(v); break;
        // A string given for size, quarantineDate, purgeDays or companion is reported as the wrong
        // kind for that key.
        default: return wrongKind();
        }
        // Duplicate keys overwrite, so the last value wins; seen_ only records that the key
        // appeared.
        seen_ |= bit(field_);
        return true;
    }
    bool start_object(std::size_t) override
    {
        if (skipping_ || (level_ == Level::record && field_ == Field::unknown)) return skip();
        // An object opens a record inside the list, or at the top when a single journal record is
        // read. item_ and seen_ start fresh, so nothing carries over from the previous record.
        if (level_ == Level::list || (oneRecord_ && level_ == Level::top)) {
            level_ = Level::record;
            item_ = QuarantineItem();
            seen_ = 0;
            field_ = Field::unknown;
            return true;
        }
        // companion_ and its counters reset for each companion object, so a second companion key
        // replaces the first one whole.
        if (level_ == Level::record && field_ == Field::companion) {
            level_ = Level::companion;
            companion_ = {};
            seenCompanion_ = 0;
            companionField_ = 0;
            return true;
        }
        if (level_ == Level::companion) return skip();
        // An object at the top of a manifest, or as the value of a known scalar key, ends the
        // parse; for example, "size":{} gives the size message.
        return fail(level_ == Level::top ? QStringLiteral("not an array") : wrongKindText());
    }
    bool key(string_t& k) override
    {
        // While skipping, field_ is left alone, so it still names the unknown key whose value is
        // being passed over.
        if (skipping_) return true;
        if (level_ == Level::companion) {
            companionField_ = k == "originalPath" ? 1 : k == "quarantinePath" ? 2 : 0;
            return true;
        }
        field_ = fieldOf(k);
        return true;
    }
    bool end_object() override
    {
        if (skipping_) return unskip();
        if (level_ == Level::companion) {
            // A companion that lacks either path ends the parse, and originalPath is checked
            // first.
            for (const auto& [bitValue, key] : {std::pair{1, "originalPath"}, std::pair{2, "quarantinePath"}})
                if (!(seenCompanion_ & bitValue))
                    return fail(QStringLiteral("\"companion\" has no string \"%1\"").arg(QLatin1String(key)));
            item_.companion = std::move(companion_);
            seen_ |= bit(Field::companion);
            level_ = Level::record;
            return true;
        }
        // The end of a record: every key it must have.
        for (const Field f : {Field::id, Field::originalPath, Field::quarantinePath, Field::size, Field::quarantineDate,
                              Field::categoryName, Field::fileName, Field::purgeDays}) {
            // Journal lines need six keys; fileName and purgeDays may be absent there.
            if (journal_ && (f == Field::fileName || f == Field::purgeDays)) continue;
            if (!(seen_ & bit(f))) return fail(QStringLiteral("a record has no \"%1\"").arg(QLatin1String(nameOf(f))));
        }
        // For a journal entry, fileName is always rebuilt from the last component of originalPath,
        // whether or not the line had one.
        if (journal_) item_.fileName = Paths::display(Paths::lastComponent(item_.originalPath));
        out_.push_back(std::move(item_));
        // After a single record nothing more is taken; in a list, the next object starts the next
        // record.
        level_ = oneRecord_ ? Level::done : Level::list;
        return true;
    }
    bool start_array(std::size_t) override
    {
        // Arrays under unknown keys or inside a companion are passed over. An array used as a list
        // element fails as a non-object.
        if (skipping_ || (level_ == Level::record && field_ == Field::unknown)) return skip();
        if (level_ == Level::companion) return skip();
        if (level_ == Level::top && !oneRecord_) {
            level_ = Level::list;
            return true;
        }
        if (level_ == Level::list) return fail(kNotObject);
        return fail(level_ == Level::top ? QStringLiteral("not an array") : wrongKindText());
    }
    bool end_array() override
    {
        if (skipping_) return unskip();
        level_ = Level::done;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        // A syntax error keeps any shape reason already set; otherwise it reports invalid JSON.
        if (why_.isEmpty()) why_ = QStringLiteral("not valid JSON");
        return false;
    }

private:
    enum class Level { top, list, record, companion, done };
    enum class Field { unknown, id, originalPath, quarantinePath, size, quarantineDate, categoryName, fileName, purgeDays, companion };
    enum class Value { null, other };
    static inline const QString kNotObject = QStringLiteral("a record is not an object");

    static Field fieldOf(const std::string& k)
    {
        static const std::pair<const char*, Field> kFields[] = {
            {"id", Field::id},       {"originalPath", Field::originalPath}, {"quarantinePath", Field::quarantinePath},
            {"size", Field::size},   {"quarantineDate", Field::quarantineDate}, {"categoryName", Field::categoryName},
            {"fileName", Field::fileName}, {"purgeDays", Field::purgeDays}, {"companion", Field::companion},
        };
        for (const auto& [name, f] : kFields)
            if (k == name) return f;
        return Field::unknown;
    }
    static const char* nameOf(Field f)
    {
        switch (f) {
        case Field::id: return "id";
        case Field::originalPath: return "originalPath";
        case Field::quarantinePath: return "quarantinePath";
        case Field::size: return "size";
        case Field::quarantineDate: return "quarantineDate";
        case Field::categoryName: return "categoryName";
        case Field::fileName: return "fileName";
        case Field::purgeDays: return "purgeDays";
        case Field::companion: return "companion";
        case Field::unknown: break;
        }
        return "";
    }
    // There are ten fields, so seen_ uses bits 0 to 9; bit 0, for the unknown field, is never set.
    static unsigned bit(Field f) { return 1u << static_cast<unsigned>(f); }

    bool fail(const QString& why)
    {
        why_ = why;
        return false;
    }
    QString wrongKindText() const
    {
        switch (field_) {
        case Field::size: return QStringLiteral("\"size\" is not a whole number from 0 to 2^64 - 1");
        case Field::quarantineDate: return QStringLiteral("\"quarantineDate\" is not a number");
        case Field::purgeDays: return QStringLiteral("\"purgeDays\" is not a whole number");
        case Field::companion: return QStringLiteral("\"companion\" is not an object");
        default: return QStringLiteral("\"%1\" is not a string").arg(QLatin1String(nameOf(field_)));
        }
    }
    bool wrongKind() { return fail(wrongKindText()); }
    // A nested value of a key nobody reads: passed over, however deep.
    bool skip()
    {
        ++skipping_;
        return true;
    }
    bool unskip()
    {
        --skipping_;
        return true;
    }
    bool scalar(Value)
    {
        // Inside a companion every non-string scalar is ignored, even under originalPath, so that
        // key counts as missing unless a string for it arrives.
        if (skipping_ || level_ == Level::companion || (level_ == Level::record && field_ == Field::unknown)) return true;
        if (level_ != Level::record) return fail(level_ == Level::top ? QStringLiteral("not an array") : kNotObject);
        return wrongKind();
    }
    bool number(const Number& n)
    {
        if (skipping_ || level_ == Level::companion || (level_ == Level::record && field_ == Field::unknown)) return true;
        if (level_ != Level::record) return fail(level_ == Level::top ? QStringLiteral("not an array") : kNotObject);
        switch (field_) {
        case Field::size: {
            // For example, 4096, 4096.0 and 4.096e3 are all taken as 4096.
            const auto v = n.asUnsigned();
            if (!v) return wrongKind();
            item_.size = *v;
            break;
        }
        case Field::quarantineDate:
            // Any number is taken as seconds, and the check after it limits the value to the
            // stored years.
            item_.quarantineDate = Date::fromSecondsSinceReferenceDate(n.asDouble());
            if (!item_.quarantineDate.isWithinStoredYears())
                return fail(QStringLiteral("\"quarantineDate\" is outside the years 1970 to 9999"));
            break;
        case Field::purgeDays: {
            // In a journal, purgeDays is ignored and not marked as seen.
            if (journal_) return true;  // not a journal key: passed over
            const auto v = n.asSigned();
            if (!v) return wrongKind();
            item_.purgeDays = *v;
            break;
        }
        default: return wrongKind();
        }
        seen_ |= bit(field_);
        return true;
    }

    const bool journal_;
    const bool oneRecord_;
    std::vector<QuarantineItem>& out_;
    CategoryTexts& categories_;
    Level level_ = Level::top;
    Field field_ = Field::unknown;
    int skipping_ = 0;
    QuarantineItem item_;
    unsigned seen_ = 0;
    QuarantineItem::Companion companion_;
    int companionField_ = 0;
    unsigned seenCompanion_ = 0;
    QString why_;
};
}  // namespace

// Parses a whole manifest. On failure it returns nothing and, when why is given, stores the first
// reason there; sax_parse is strict by default, so text after the closing bracket also fails.
std::optional<std::vector<QuarantineItem>> decode(std::string_view bytes, QString* why)
{
    std::vector<QuarantineItem> items;
    // Room for as many records as the text can hold, so the list is never grown (and copied) on
    // the way; the room no record takes is never touched. Without it, the list grows as it must.
    constexpr size_t kShortestRecord = 160;
    try {
        // For 1,600,000 bytes this reserves 10,000 records; a bad_alloc here is swallowed.
        items.reserve(bytes.size() / kShortestRecord);
    } catch (const std::bad_alloc&) {
    }
    CategoryTexts categories;
    RecordReader reader(false, false, items, categories);
    if (!json::sax_parse(bytes.begin(), bytes.end(), &reader)) {
        // Falls back to a generic reason when the reader stopped without one.
        if (why) *why = reader.why().isEmpty() ? QStringLiteral("not valid JSON") : reader.why();
        return std::nullopt;
    }
    return items;
}

std::optional<std::vector<QuarantineItem>> decode(const QByteArray& bytes, QString* why)
{
    return decode(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), why);
}

namespace {
constexpr std::string_view kPurgeStart = "{\"purge\":[";

// The ids of a purge line, or nothing when it is not one whole.
std::optional<std::vector<QUuid>> purgeIds(std::string_view line)
{
    // The line must have exactly the compact form encodeJournalPurge writes: no spaces, each id 38
    // bytes with its quotes, and commas between ids. A line with two ids is 10 + 38 + 1 + 38 + 2 =
    // 89 bytes. "{\"purge\":[]}" gives an empty list, which still counts as a purge line.
    if (!line.starts_with(kPurgeStart) || !line.ends_with("]}")) return std::nullopt;
    std::string_view list = line.substr(kPurgeStart.size(), line.size() - kPurgeStart.size() - 2);
    std::vector<QUuid> ids;
    while (!list.empty()) {
        if (list.size() < 38 || list[0] != '"' || list[37] != '"') return std::nullopt;
        const std::string text(list.substr(1, 36));
        if (!isUuidText(text)) return std::nullopt;
        ids.push_back(QUuid::fromString(QLatin1String(text.c_str())));
        list.remove_prefix(38);
        if (list.empty()) break;
        // A comma must be followed by another id, so a trailing comma refuses the whole line.
        if (list[0] != ',' || list.size() == 1) return std::nullopt;
        list.remove_prefix(1);
    }
    return ids;
}
}  // namespace

QByteArray encodeJournalPurge(const std::vector<QUuid>& ids)
{
    std::string out(kPurgeStart);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out.push_back(',');
        out.push_back('"');
        // Ids are written in upper case without braces, the shape purgeIds accepts.
        out += ids[i].toString(QUuid::WithoutBraces).toUpper().toStdString();
        out.push_back('"');
    }
    out += "]}\n";
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

Journal readJournal(std::string_view bytes)
{
    Journal journal;
    // Reserves one slot per line break, plus one for an unterminated last line.
    journal.entries.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    CategoryTexts categories;
    // The purge check runs first. A purge line written with spaces falls through to the record
    // reader, where it fails for lacking "id" and counts as unreadable.
    for (size_t start = 0; start < bytes.size();) {
        const size_t newline = bytes.find('\n', start);
        const size_t end = std::min(newline, bytes.size());
        const std::string_view line = bytes.substr(start, end - start);
        // Without a final line break, end is the text's size and start moves past it, which ends
        // the loop.
        start = end + 1;
        if (line.empty()) continue;
        if (std::optional<std::vector<QUuid>> ids = purgeIds(line)) {
            journal.purged.insert(journal.purged.end(), ids->begin(), ids->end());
            continue;
        }
        const size_t before = journal.entries.size();
        // categories is shared across lines, so consecutive entries of one category share one
        // text.
        RecordReader reader(true, true, journal.entries, categories);
        // A failed line is rolled back to the entry count before it and counted as unreadable, and
        // the lines after it are still read.
        if (!json::sax_parse(line.begin(), line.end(), &reader) || journal.entries.size() != before + 1) {
            journal.entries.resize(before);
            ++journal.unreadableLines;
            // A bad line that ended in a line break clears onlyTailCutShort. The flag keeps its
            // starting value only when every unreadable line is the unterminated last one.
            if (newline != std::string_view::npos) journal.onlyTailCutShort = false;
        }
    }
    return journal;
}

// Keeps only the entries and the unreadable count; purged ids and onlyTailCutShort are dropped.
std::vector<QuarantineItem> decodeJournal(std::string_view bytes, int* unreadableLines)
{
    Journal journal = readJournal(bytes);
    if (unreadableLines) *unreadableLines = journal.unreadableLines;
    return std::move(journal.entries);
}

std::vector<QuarantineItem> decodeJournal(const QByteArray& bytes, int* unreadableLines)
{
    return decodeJournal(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), unreadableLines);
}

}  // namespace QuarantineManifest
