#include "quarantine/QuarantineManifest.h"

#include "foundation/Paths.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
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
    out += std::to_string(item.size);
    out.push_back(',');
    appendKey(out, "quarantineDate");
    out += numberText(item.quarantineDate.secondsSinceReferenceDate());
    out.push_back(',');
    appendKey(out, "categoryName");
    appendString(out, item.categoryName.toStdString());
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

QByteArray encode(const std::vector<QuarantineItem>& items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendRecord(out, items[i], false);
    }
    out.push_back(']');
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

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

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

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

std::optional<uint64_t> unsignedField(const json& v)
{
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    if (v.is_number_integer()) {  // the parser marks only numbers written with "-" signed ("-0" too)
        const int64_t i = v.get<int64_t>();
        return i < 0 ? std::nullopt : std::optional<uint64_t>(static_cast<uint64_t>(i));
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d >= 0 && d < kTwoTo64 && std::trunc(d) == d) return static_cast<uint64_t>(d);
    }
    return std::nullopt;
}

std::optional<int64_t> signedField(const json& v)
{
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d >= -kTwoTo63 && d < kTwoTo63 && std::trunc(d) == d) return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

QString decodeRecord(const json& obj, QuarantineItem& item, bool journalEntry)
{
    if (!obj.is_object()) return QStringLiteral("a record is not an object");
    auto field = [&](const char* key) -> const json* {
        const auto it = obj.find(key);
        return it == obj.end() ? nullptr : &*it;
    };
    const char* const stringKeys[] = {"id", "originalPath", "quarantinePath", "categoryName", "fileName"};
    for (const char* key : stringKeys) {
        if (journalEntry && std::string_view(key) == "fileName") continue;
        const json* v = field(key);
        if (!v) return QStringLiteral("a record has no \"%1\"").arg(QLatin1String(key));
        if (!v->is_string()) return QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key));
    }
    const std::string id = field("id")->get<std::string>();
    if (!isUuidText(id)) return QStringLiteral("\"id\" is not a UUID");
    item.id = QUuid::fromString(QLatin1String(id.c_str()));
    item.originalPath = field("originalPath")->get<std::string>();
    item.quarantinePath = field("quarantinePath")->get<std::string>();
    item.categoryName = QString::fromStdString(field("categoryName")->get<std::string>());
    item.fileName = journalEntry ? Paths::display(Paths::lastComponent(item.originalPath))
                                 : QString::fromStdString(field("fileName")->get<std::string>());

    const json* size = field("size");
    if (!size) return QStringLiteral("a record has no \"size\"");
    const auto sizeValue = unsignedField(*size);
    if (!sizeValue) return QStringLiteral("\"size\" is not a whole number from 0 to 2^64 - 1");
    item.size = *sizeValue;

    const json* date = field("quarantineDate");
    if (!date) return QStringLiteral("a record has no \"quarantineDate\"");
    if (!date->is_number()) return QStringLiteral("\"quarantineDate\" is not a number");
    item.quarantineDate = Date::fromSecondsSinceReferenceDate(date->get<double>());
    if (!item.quarantineDate.isWithinStoredYears())
        return QStringLiteral("\"quarantineDate\" is outside the years 1970 to 9999");

    if (const json* companion = field("companion")) {
        if (!companion->is_object()) return QStringLiteral("\"companion\" is not an object");
        QuarantineItem::Companion c;
        for (const auto& [key, out] : {std::pair{"originalPath", &c.originalPath}, std::pair{"quarantinePath", &c.quarantinePath}}) {
            const auto it = companion->find(key);
            if (it == companion->end() || !it->is_string())
                return QStringLiteral("\"companion\" has no string \"%1\"").arg(QLatin1String(key));
            *out = it->get<std::string>();
        }
        item.companion = std::move(c);
    }
    if (journalEntry) return {};

    const json* days = field("purgeDays");
    if (!days) return QStringLiteral("a record has no \"purgeDays\"");
    const auto daysValue = signedField(*days);
    if (!daysValue) return QStringLiteral("\"purgeDays\" is not a whole number");
    item.purgeDays = *daysValue;
    return {};
}
}  // namespace

std::optional<std::vector<QuarantineItem>> decode(const QByteArray& bytes, QString* why)
{
    auto fail = [&](const QString& reason) -> std::optional<std::vector<QuarantineItem>> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const json parsed = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded()) return fail(QStringLiteral("not valid JSON"));
    if (!parsed.is_array()) return fail(QStringLiteral("not an array"));
    std::vector<QuarantineItem> items;
    items.reserve(parsed.size());
    for (const json& obj : parsed) {
        QuarantineItem item;
        if (const QString reason = decodeRecord(obj, item, false); !reason.isEmpty()) return fail(reason);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<QuarantineItem> decodeJournal(const QByteArray& bytes, int* unreadableLines)
{
    std::vector<QuarantineItem> items;
    int unreadable = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty()) continue;
        const json parsed = json::parse(line.constBegin(), line.constEnd(), nullptr, false);
        QuarantineItem item;
        if (parsed.is_discarded() || !decodeRecord(parsed, item, true).isEmpty()) {
            ++unreadable;
            continue;
        }
        items.push_back(std::move(item));
    }
    if (unreadableLines) *unreadableLines = unreadable;
    return items;
}

}  // namespace QuarantineManifest
