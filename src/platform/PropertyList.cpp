#include "platform/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <cstdlib>
#include <plist/plist.h>

namespace PropertyList {

namespace {
constexpr qint64 kReferenceDateSince1970 = 978307200;

QVariant toVariant(plist_t node)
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
        char* s = nullptr;
        plist_get_string_val(node, &s);
        QString text = QString::fromUtf8(s ? s : "");
        std::free(s);
        return QVariant(text);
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
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) list.append(toVariant(plist_array_get_item(node, i)));
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!key) break;
            map.insert(QString::fromUtf8(key), toVariant(value));
            std::free(key);
        }
        std::free(it);
        return QVariant(map);
    }
    default:
        return {};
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
    if (bytes.isEmpty()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return std::nullopt;
    QVariant v = toVariant(root);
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
