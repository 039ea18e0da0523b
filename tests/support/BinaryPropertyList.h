// Binary property lists built byte by byte, for the lists no writer makes: nesting far deeper than a
// reader allows, shared and circular references, zero characters. Header-only: the benches use it too.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace BinaryPropertyList {

// The UTF-16 string "a\0": as the settings file it aborted the app at launch.
inline QByteArray utf16StringWithZero()
{
    return QByteArray::fromHex("62706c6973743030620061000008000000000000010100000000000000010000000000000000000000000000000d");
}

inline void appendNumber(QByteArray& out, uint64_t value, unsigned width)
{
    for (unsigned i = width; i-- > 0;) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A marker of kind `kind` (the high half) with `count`, in the extended form from 15 on.
inline QByteArray marker(uint8_t kind, uint64_t count)
{
    QByteArray out;
    if (count < 15) {
        out.append(static_cast<char>(kind << 4 | count));
    } else {
        out.append(static_cast<char>(kind << 4 | 0xF));
        out.append(static_cast<char>(0x13));  // an 8-byte integer follows
        appendNumber(out, count, 8);
    }
    return out;
}

// An array (kind 0xA) or dictionary (0xD, keys then values) of references `refWidth` bytes wide.
inline QByteArray container(uint8_t kind, const std::vector<uint64_t>& refs, unsigned refWidth)
{
    QByteArray out = marker(kind, kind == 0xD ? refs.size() / 2 : refs.size());
    for (const uint64_t r : refs) appendNumber(out, r, refWidth);
    return out;
}

// The whole list: header, `objects` in index order, offset table, trailer.
inline QByteArray build(const std::vector<QByteArray>& objects, unsigned refWidth, uint64_t top = 0)
{
    QByteArray out("bplist00");
    std::vector<uint64_t> offsets;
    for (const QByteArray& o : objects) {
        offsets.push_back(static_cast<uint64_t>(out.size()));
        out.append(o);
    }
    const uint64_t table = static_cast<uint64_t>(out.size());
    const unsigned offsetWidth = table < (1u << 8) ? 1 : table < (1u << 16) ? 2 : table < (1u << 24) ? 3 : 4;
    for (const uint64_t o : offsets) appendNumber(out, o, offsetWidth);
    out.append(QByteArray(6, '\0'));
    out.append(static_cast<char>(offsetWidth));
    out.append(static_cast<char>(refWidth));
    appendNumber(out, objects.size(), 8);
    appendNumber(out, top, 8);
    appendNumber(out, table, 8);
    return out;
}

// `levels` arrays (kind 0xA) or dictionaries (0xD, each under the key "k"), each holding the next;
// the innermost is empty.
inline QByteArray chain(int levels, uint8_t kind = 0xA)
{
    const unsigned refWidth = levels + 1 < (1 << 8) ? 1 : levels + 1 < (1 << 16) ? 2 : 3;
    const uint64_t key = static_cast<uint64_t>(levels);
    std::vector<QByteArray> objects;
    for (int i = 0; i + 1 < levels; ++i) {
        const uint64_t next = static_cast<uint64_t>(i + 1);
        objects.push_back(kind == 0xD ? container(kind, {key, next}, refWidth) : container(kind, {next}, refWidth));
    }
    objects.push_back(container(kind, {}, refWidth));
    if (kind == 0xD) objects.push_back(marker(0x5, 1) + "k");
    return build(objects, refWidth);
}

}  // namespace BinaryPropertyList
