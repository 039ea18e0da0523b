// The three System Events scripts of the login apps, byte for byte: listing every login item as
// "name||path" lines, deleting one by name, making one for an application's path. The startup items
// service sends them; the autostart stand-in recognises them. Pure functions.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace LoginItemScripts {
const std::string& listing();
std::string deleteItem(const QString& name);
std::string makeItem(const std::string& path);
// Making one by name alone: here a switched-off autostart entry whose program is gone is still
// there to switch back on.
std::string makeNamedItem(const QString& name);
// Text for the inside of a string literal: backslashes doubled, then a backslash before each
// double quote.
QString escaped(const QString& text);

// The name a delete script names, or the path a make script names; nothing for any other text.
std::optional<QString> deletedName(const std::string& script);
std::optional<std::string> madePath(const std::string& script);
std::optional<QString> madeName(const std::string& script);
}  // namespace LoginItemScripts
