// Reads and writes property lists (XML or binary) as QVariant trees: integer (qint64), double,
// bool, QString, QByteArray (data), QDateTime (date), QVariantList (array), QVariantMap (dict).
#pragma once

#include <QByteArray>
#include <QVariant>
#include <optional>

namespace PropertyList {
// Deeper nesting of arrays and dictionaries than this makes a list unreadable.
inline constexpr int kMaxNesting = 512;

// Either form; nullopt when the bytes are not a property list, or one nested deeper than
// kMaxNesting, or one holding a zero character in a string or key.
std::optional<QVariant> parse(const QByteArray& bytes);
QByteArray toXml(const QVariant& value);
QByteArray toBinary(const QVariant& value);
}  // namespace PropertyList
