#include "foundation/CleanupHistory.h"

#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

CleanupHistory::CleanupHistory() : CleanupHistory(UserDefaults::standard(), Clock::shared()) {}

CleanupHistory::CleanupHistory(UserDefaults& defaults, Clock& clock, QTimeZone zone)
    : defaults_(defaults), clock_(clock), zone_(std::move(zone))
{
}

QByteArray CleanupHistory::encode(const std::vector<CleanupRecord>& records)
{
    ordered_json array = ordered_json::array();
    for (const CleanupRecord& r : records) {
        ordered_json categories = ordered_json::object();
        for (const auto& [name, bytes] : r.categories) categories[name] = bytes;
        ordered_json obj;
        obj["date"] = r.date.secondsSinceReferenceDate();
        obj["filesRemoved"] = r.filesRemoved;
        obj["bytesFreed"] = r.bytesFreed;
        obj["categories"] = std::move(categories);
        array.push_back(std::move(obj));
    }
    const std::string text = array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {
std::optional<uint64_t> unsignedValue(const ordered_json& v)
{
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
    return std::nullopt;
}

std::optional<CleanupRecord> decodeRecord(const ordered_json& obj)
{
    if (!obj.is_object()) return std::nullopt;
    const auto date = obj.find("date");
    const auto files = obj.find("filesRemoved");
    const auto bytes = obj.find("bytesFreed");
    const auto cats = obj.find("categories");
    if (date == obj.end() || files == obj.end() || bytes == obj.end() || cats == obj.end()) return std::nullopt;
    if (!date->is_number() || !files->is_number_integer() || !cats->is_object()) return std::nullopt;
    if (files->is_number_unsigned() && files->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    CleanupRecord r;
    r.date = Date::fromSecondsSinceReferenceDate(date->get<double>());
    r.filesRemoved = files->get<int64_t>();
    if (!r.date.isWithinStoredYears() || r.filesRemoved < 0) return std::nullopt;
    const auto freed = unsignedValue(*bytes);
    if (!freed) return std::nullopt;
    r.bytesFreed = *freed;
    for (auto it = cats->begin(); it != cats->end(); ++it) {
        const auto v = unsignedValue(it.value());
        if (!v) return std::nullopt;
        r.categories[it.key()] = *v;
    }
    return r;
}
}  // namespace

std::optional<std::vector<CleanupRecord>> CleanupHistory::decode(const QByteArray& json)
{
    const ordered_json parsed = ordered_json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
    std::vector<CleanupRecord> out;
    for (const ordered_json& item : parsed)
        if (auto r = decodeRecord(item)) out.push_back(std::move(*r));
    return out;
}

std::vector<CleanupRecord> CleanupHistory::loadAll() const
{
    const auto stored = defaults_.data(key);
    if (!stored) return {};
    return decode(*stored).value_or(std::vector<CleanupRecord>{});
}

void CleanupHistory::save(const CleanupRecord& record)
{
    // Whatever is stored that the list cannot be read from (data that is not a JSON array, or a
    // value of another kind) is kept aside, as it was, before the new list replaces it.
    std::vector<CleanupRecord> list;
    if (const QVariant stored = defaults_.object(key); stored.isValid()) {
        std::optional<std::vector<CleanupRecord>> decoded;
        if (stored.typeId() == QMetaType::QByteArray) decoded = decode(stored.toByteArray());
        if (decoded) list = std::move(*decoded);
        else defaults_.set(unreadableKey, stored);
    }
    list.insert(list.begin(), record);
    if (list.size() > static_cast<size_t>(kLimit)) list.resize(kLimit);
    defaults_.set(key, encode(list));
}

std::optional<int64_t> CleanupHistory::daysSinceLastCleanup() const
{
    const auto records = loadAll();
    if (records.empty()) return std::nullopt;
    const QDateTime from = records.front().date.toQDateTime().toTimeZone(zone_);
    const QDateTime to = clock_.now().toQDateTime().toTimeZone(zone_);
    // Complete calendar days: the same wall time N days later must not be past `to`.
    qint64 days = from.date().daysTo(to.date());
    if (days > 0 && from.addDays(days) > to) --days;
    else if (days < 0 && from.addDays(days) < to) ++days;
    return days;
}
