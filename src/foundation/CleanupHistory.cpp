#include "foundation/CleanupHistory.h"

#include "platform/UserDefaults.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

using json = nlohmann::json;
// The encoder keeps the members in the order they were set. The decoder reads through objects that
// find a member in logarithmic time: an ordered object searches linearly, and a record of many
// categories took quadratic time.
using ordered_json = nlohmann::ordered_json;

namespace {
std::atomic<uint64_t> g_decodes{0};

// The last decode of the program, shared by every instance: the dashboard's two cards and the
// health check read the same stored text.
struct LastDecode {
    std::mutex mutex;
    QByteArray bytes;
    std::shared_ptr<const std::vector<CleanupRecord>> records;
};
LastDecode& lastDecode()
{
    static LastDecode last;
    return last;
}
}  // namespace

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
std::optional<uint64_t> unsignedValue(const json& v)
{
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
    return std::nullopt;
}

std::optional<CleanupRecord> decodeRecord(const json& obj)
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
    // In key order, so each lands at the end of the map.
    for (auto it = cats->begin(); it != cats->end(); ++it) {
        const auto v = unsignedValue(it.value());
        if (!v) return std::nullopt;
        r.categories.emplace_hint(r.categories.end(), it.key(), *v);
    }
    return r;
}
}  // namespace

std::optional<std::vector<CleanupRecord>> CleanupHistory::decode(const QByteArray& text)
{
    g_decodes.fetch_add(1, std::memory_order_relaxed);
    const json parsed = json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
    std::vector<CleanupRecord> out;
    for (const json& item : parsed)
        if (auto r = decodeRecord(item)) out.push_back(std::move(*r));
    return out;
}

uint64_t CleanupHistory::decodeCount() { return g_decodes.load(std::memory_order_relaxed); }

std::shared_ptr<const std::vector<CleanupRecord>> CleanupHistory::records() const
{
    // The dashboard reads the list on every paint; the stored bytes decide whether it changed.
    QByteArray stored = defaults_.data(key).value_or(QByteArray());
    if (stored.isEmpty()) return std::make_shared<const std::vector<CleanupRecord>>();
    LastDecode& last = lastDecode();
    std::lock_guard lock(last.mutex);
    if (!last.records || last.bytes != stored) {
        last.records = std::make_shared<const std::vector<CleanupRecord>>(decode(stored).value_or(std::vector<CleanupRecord>()));
        last.bytes = std::move(stored);
    }
    return last.records;
}

std::vector<CleanupRecord> CleanupHistory::loadAll() const { return *records(); }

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
    // A cleanup in which every item failed is recorded, but removed nothing: it is no cleanup to
    // count the days from (the health check would read "Cleaned today" beside "Cleanup Failed").
    const std::shared_ptr<const std::vector<CleanupRecord>> list = records();
    const auto newest = std::find_if(list->begin(), list->end(), [](const CleanupRecord& r) { return r.filesRemoved > 0; });
    if (newest == list->end()) return std::nullopt;
    const QDateTime from = newest->date.toQDateTime().toTimeZone(zone_);
    const QDateTime to = clock_.now().toQDateTime().toTimeZone(zone_);
    // Complete calendar days: the same wall time N days later must not be past `to`.
    qint64 days = from.date().daysTo(to.date());
    if (days > 0 && from.addDays(days) > to) --days;
    else if (days < 0 && from.addDays(days) < to) ++days;
    return days;
}
