// Hand-made Smart Clean categories for the screen tests: items by name and size, under a made-up
// home unless a path is given.
#pragma once

#include "smartclean/CleanerCategory.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace CleanerScreenTest {
using Type = CleanerCategory::CategoryType;

inline CleanerItemPtr item(const QString& name, uint64_t size, bool selected = false, std::string path = {})
{
    if (path.empty()) path = "/home/user/Library/Caches/" + name.toStdString();
    auto made = std::make_shared<CleanerItem>(name, path, size, false, QStringLiteral("doc.fill"));
    made->setSelected(selected);
    return made;
}

inline CleanerCategoryPtr category(Type type, std::vector<CleanerItemPtr> items = {})
{
    auto made = std::make_shared<CleanerCategory>(type);
    made->setItems(std::move(items));
    return made;
}

// Items named as given, each of `size` bytes.
inline std::vector<CleanerItemPtr> named(std::initializer_list<const char*> names, uint64_t size = 100)
{
    std::vector<CleanerItemPtr> items;
    for (const char* name : names) items.push_back(item(QString::fromUtf8(name), size));
    return items;
}

inline QStringList namesOf(const std::vector<CleanerItemPtr>& items)
{
    QStringList names;
    for (const CleanerItemPtr& i : items) names << i->name();
    return names;
}
}  // namespace CleanerScreenTest
