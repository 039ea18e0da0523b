#include "platform/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <plist/plist.h>
#include <string_view>
#include <vector>

namespace PropertyList {

namespace {
constexpr qint64 kReferenceDateSince1970 = 978307200;

// --- Binary lists ---------------------------------------------------------------------------------
// libplist reads a binary list recursively, once per level, and again at every reference to an
// object it has already read; its string accessors assert when a string holds a zero character.
// So the structure is checked first, without recursion: one pass over the object table (strings,
// references), then a walk from the top object with a stack of our own (nesting, cycles, visits).
class BinaryListCheck {
public:
    explicit BinaryListCheck(const QByteArray& bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.constData())), size_(static_cast<uint64_t>(bytes.size()))
    {
    }

    bool passes() { return readTrailer() && checkObjects() && checkNesting(); }

private:
    static constexpr uint64_t kHeaderSize = 8;  // "bplist00"
    static constexpr uint64_t kTrailerSize = 32;
    enum Marker : unsigned { data = 0x4, ascii = 0x5, utf16 = 0x6, array = 0xA, set = 0xC, dict = 0xD };
    enum Flag : uint8_t { container = 1, onPath = 2 };

    struct Object {
        unsigned marker = 0;  // the high half of the marker byte
        uint64_t count = 0;   // bytes, characters or entries, for the kinds that have a count
        uint64_t body = 0;    // where the contents start
        bool isContainer() const { return marker == array || marker == set || marker == dict; }
        bool isString() const { return marker == ascii || marker == utf16; }
        uint64_t references() const { return marker == dict ? 2 * count : count; }
    };

    // A big-endian number of `width` bytes at `at`, all of them before `end`.
    std::optional<uint64_t> number(uint64_t at, unsigned width, uint64_t end) const
    {
        if (at > end || width > end - at) return std::nullopt;
        uint64_t v = 0;
        for (unsigned i = 0; i < width; ++i) v = (v << 8) | data_[at + i];
        return v;
    }

    bool readTrailer()
    {
        if (size_ < kHeaderSize + kTrailerSize) return false;
        const uint64_t trailer = size_ - kTrailerSize;
        offsetWidth_ = data_[trailer + 6];
        refWidth_ = data_[trailer + 7];
        count_ = *number(trailer + 8, 8, size_);
        top_ = *number(trailer + 16, 8, size_);
        table_ = *number(trailer + 24, 8, size_);
        return offsetWidth_ >= 1 && offsetWidth_ <= 8 && refWidth_ >= 1 && refWidth_ <= 8 && count_ > 0 && top_ < count_ &&
               table_ >= kHeaderSize && table_ < trailer && count_ <= (trailer - table_) / offsetWidth_;
    }

    // The object at `index`, its contents lying wholly between the header and the offset table.
    std::optional<Object> object(uint64_t index) const
    {
        const std::optional<uint64_t> at = number(table_ + index * offsetWidth_, offsetWidth_, size_ - kTrailerSize);
        if (!at || *at < kHeaderSize || *at >= table_) return std::nullopt;
        Object o;
        o.marker = data_[*at] >> 4;
        o.count = data_[*at] & 0xF;
        o.body = *at + 1;
        uint64_t unit = 0;
        switch (o.marker) {
        case data:
        case ascii: unit = 1; break;
        case utf16: unit = 2; break;
        case array:
        case set: unit = refWidth_; break;
        case dict: unit = 2 * uint64_t{refWidth_}; break;
        default: return o;  // no count and no references; libplist checks the rest
        }
        if (o.count == 0xF) {  // the count follows as an integer object of 1, 2, 4 or 8 bytes
            if (o.body >= table_ || (data_[o.body] & 0xF0) != 0x10 || (data_[o.body] & 0xF) > 3) return std::nullopt;
            const unsigned width = 1u << (data_[o.body] & 0xF);
            const std::optional<uint64_t> count = number(o.body + 1, width, table_);
            if (!count) return std::nullopt;
            o.count = *count;
            o.body += 1 + width;
        }
        if (o.body > table_ || o.count > (table_ - o.body) / unit) return std::nullopt;
        return o;
    }

    uint64_t reference(const Object& o, uint64_t i) const { return *number(o.body + i * refWidth_, refWidth_, table_); }

    bool holdsZero(const Object& o) const
    {
        const unsigned char* chars = data_ + o.body;
        if (o.marker == ascii) return std::memchr(chars, 0, o.count) != nullptr;
        for (uint64_t i = 0; i < o.count; ++i)
            if (chars[2 * i] == 0 && chars[2 * i + 1] == 0) return true;
        return false;
    }

    bool checkObjects()
    {
        flags_.assign(count_, 0);
        // Objects never overlap in a list a writer made, so reading more bytes than the list holds
        // means offsets that point into each other.
        uint64_t budget = size_;
        for (uint64_t i = 0; i < count_; ++i) {
            const std::optional<Object> o = object(i);
            if (!o) return false;
            if (o->isString()) {
                const uint64_t bytes = o->marker == utf16 ? 2 * o->count : o->count;
                if (bytes > budget || holdsZero(*o)) return false;
                budget -= bytes;
            } else if (o->isContainer()) {
                const uint64_t refs = o->references();
                if (refs * refWidth_ > budget) return false;
                budget -= refs * refWidth_;
                for (uint64_t r = 0; r < refs; ++r)
                    if (reference(*o, r) >= count_) return false;
                references_ += refs;
                flags_[i] = container;
            }
        }
        return true;
    }

    bool checkNesting()
    {
        if (!(flags_[top_] & container)) return true;
        struct Frame {
            uint64_t index;
            Object object;
            uint64_t next;
        };
        // A shared object is read again at each reference: a little sharing is fine, an object
        // reached through ever more paths is not.
        uint64_t visitsLeft = 2 * references_ + 1024;
        std::vector<Frame> path{{top_, *object(top_), 0}};
        flags_[top_] |= onPath;
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.next == frame.object.references()) {
                flags_[frame.index] &= ~onPath;
                path.pop_back();
                continue;
            }
            const uint64_t child = reference(frame.object, frame.next++);
            if (visitsLeft-- == 0) return false;
            if (!(flags_[child] & container)) continue;
            if ((flags_[child] & onPath) || path.size() >= static_cast<size_t>(kMaxNesting)) return false;
            flags_[child] |= onPath;
            path.push_back({child, *object(child), 0});
        }
        return true;
    }

    const unsigned char* data_;
    uint64_t size_;
    unsigned offsetWidth_ = 0, refWidth_ = 0;
    uint64_t count_ = 0, top_ = 0, table_ = 0;
    uint64_t references_ = 0;
    std::vector<uint8_t> flags_;
};

// --- XML lists ------------------------------------------------------------------------------------
// libplist builds an XML list's tree without recursion but frees it with one call per level, so a
// list nested hundreds of thousands deep overflows the stack even when it is refused. Its nesting is
// measured first, in a way that never counts fewer levels than libplist sees: markup must end where
// any reading ends it (its first '>', no '<' inside, quotes paired), array and dictionary tags take
// only their plain forms, and such a tag inside a comment or character data counts as a level that
// never closes.

// How many array or dictionary tags start in `text`, whatever surrounds them.
int64_t containerTagsIn(std::string_view text)
{
    int64_t n = 0;
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const std::string_view name = text.substr(at + 1);
        if (name.starts_with("array") || name.starts_with("dict")) ++n;
    }
    return n;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool xmlNestingWithinLimit(std::string_view text)
{
    constexpr size_t npos = std::string_view::npos;
    if (text.find('\0') != npos) return false;  // no XML character; libplist would keep it inside a string
    int64_t depth = 0;
    size_t at = 0;
    while ((at = text.find('<', at)) != npos) {
        const std::string_view rest = text.substr(at);
        const std::string_view skippedEnd = rest.starts_with("<!--") ? "-->" : rest.starts_with("<![CDATA[") ? "]]>" : "";
        if (!skippedEnd.empty()) {
            const size_t end = text.find(skippedEnd, at + 4);
            if (end == npos) return false;
            depth += containerTagsIn(text.substr(at + 1, end - at - 1));
            at = end + skippedEnd.size();
        } else {
            const bool instruction = rest.starts_with("<?");
            const size_t end = instruction ? text.find("?>", at + 2) : text.find('>', at + 1);
            if (end == npos) return false;
            const std::string_view inside = text.substr(at + 1, end - at - 1);
            if (inside.find('<') != npos || (rest.starts_with("<!") && inside.find('[') != npos) ||
                std::count(inside.begin(), inside.end(), '"') % 2 != 0)
                return false;
            at = end + (instruction ? 2 : 1);
            const bool closing = inside.starts_with('/');
            const std::string_view tag = inside.substr(closing ? 1 : 0);
            if (!tag.starts_with("array") && !tag.starts_with("dict")) continue;
            const std::string_view tail = tag.substr(tag.starts_with("array") ? 5 : 4);
            if (!closing && tail == "/") continue;  // an empty one
            if (!std::all_of(tail.begin(), tail.end(), isXmlSpace)) return false;
            depth = closing ? std::max<int64_t>(depth - 1, 0) : depth + 1;
        }
        if (depth > kMaxNesting) return false;
    }
    return true;
}

// --- Conversion -----------------------------------------------------------------------------------

// The value of `node`, or nothing when arrays and dictionaries nest deeper than kMaxNesting below
// `depth` levels already entered.
std::optional<QVariant> toVariant(plist_t node, int depth = 0)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return QVariant(b != 0);
    }
    case PLIST_UINT: {
        // libplist keeps signed and unsigned integers in one 64-bit field; settings are signed.
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return QVariant(static_cast<qlonglong>(v));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return QVariant(d);
    }
    case PLIST_STRING: {
        // By pointer and length: the copying accessor asserts when the text holds a zero character.
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        return QVariant(QString::fromUtf8(s ? s : "", s ? static_cast<qsizetype>(length) : 0));
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        QByteArray bytes(d, static_cast<qsizetype>(len));
        std::free(d);
        return QVariant(bytes);
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        const qint64 ms = (static_cast<qint64>(sec) + kReferenceDateSince1970) * 1000 + usec / 1000;
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    case PLIST_ARRAY: {
        if (depth >= kMaxNesting) return std::nullopt;
        // By iterator: an item by index is found by walking from the first, so a long list took
        // quadratic time (30,000 items: 3 s).
        QVariantList list;
        list.reserve(plist_array_get_size(node));
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        bool complete = true;
        for (;;) {
            plist_t element = nullptr;
            plist_array_next_item(node, it, &element);
            if (!element) break;
            std::optional<QVariant> item = toVariant(element, depth + 1);
            if (!item) {
                complete = false;
                break;
            }
            list.append(std::move(*item));
        }
        std::free(it);
        if (!complete) return std::nullopt;
        return QVariant(list);
    }
    case PLIST_DICT: {
        if (depth >= kMaxNesting) return std::nullopt;
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        bool complete = true;
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!key) break;
            std::optional<QVariant> item = toVariant(value, depth + 1);
            if (item) map.insert(QString::fromUtf8(key), std::move(*item));
            std::free(key);
            if (!item) {
                complete = false;
                break;
            }
        }
        std::free(it);
        if (!complete) return std::nullopt;
        return QVariant(map);
    }
    default:
        return QVariant();
    }
}

plist_t fromVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return plist_new_bool(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort: return plist_new_uint(static_cast<uint64_t>(v.toLongLong()));
    case QMetaType::ULongLong: return plist_new_uint(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return plist_new_real(v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return plist_new_data(b.constData(), static_cast<uint64_t>(b.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kReferenceDateSince1970 * 1000;
        const qint64 sec = static_cast<qint64>(std::floor(static_cast<double>(ms) / 1000.0));
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>((ms - sec * 1000) * 1000));
    }
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QString& s : v.toStringList()) plist_array_append_item(array, plist_new_string(s.toUtf8().constData()));
        return array;
    }
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : v.toList())
            if (plist_t n = fromVariant(item)) plist_array_append_item(array, n);
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            if (plist_t n = fromVariant(it.value())) plist_dict_set_item(dict, it.key().toUtf8().constData(), n);
        return dict;
    }
    default:
        if (v.canConvert<QString>()) return plist_new_string(v.toString().toUtf8().constData());
        return nullptr;
    }
}
}  // namespace

std::optional<QVariant> parse(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    // libplist takes a list as binary exactly when it starts so.
    const bool binary = bytes.startsWith("bplist00");
    if (binary ? !BinaryListCheck(bytes).passes() : !xmlNestingWithinLimit(std::string_view(bytes.constData(), bytes.size())))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return std::nullopt;
    std::optional<QVariant> v = toVariant(root);
    plist_free(root);
    return v;
}

QByteArray toXml(const QVariant& value)
{
    plist_t root = fromVariant(value);
    if (!root) return {};
    char* xml = nullptr;
    uint32_t len = 0;
    plist_to_xml(root, &xml, &len);
    QByteArray out(xml, static_cast<qsizetype>(len));
    plist_to_xml_free(xml);
    plist_free(root);
    return out;
}

QByteArray toBinary(const QVariant& value)
{
    plist_t root = fromVariant(value);
    if (!root) return {};
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(root, &bin, &len);
    QByteArray out(bin, static_cast<qsizetype>(len));
    plist_to_bin_free(bin);
    plist_free(root);
    return out;
}

}  // namespace PropertyList
