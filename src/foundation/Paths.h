// Path helpers shared by every module. Paths are the file system's bytes (std::string); QString is
// only for display and matching.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace Paths {
// The user's home folder: $HOME, else the password database's entry.
std::string homeDirectory();

// The one path standardisation of the program: a leading "~" or "~user" expanded, empty and "."
// components dropped, ".." resolved in absolute paths, a trailing "/" removed, and a leading
// "/private" dropped when the rest still names an existing item.
std::string standardizePath(std::string_view path);

// The last component ("/a/b" -> "b", "/" -> "/").
std::string lastComponent(std::string_view path);
// Everything before the last component ("/a/b" -> "/a", "/a" -> "/", "a" -> "").
std::string parentPath(std::string_view path);
// Joins a folder and a name with exactly one "/" between them.
std::string join(std::string_view folder, std::string_view name);
// True when `path` equals `folder` or lies below it (`folder` followed by "/").
bool isSameOrBelow(std::string_view path, std::string_view folder);

bool exists(const std::string& path);  // follows symbolic links, like the platform's exists test
bool isDirectory(const std::string& path);
// The path with every link, "." and ".." resolved by the file system (realpath), or empty when it
// cannot be resolved.
std::string resolved(const std::string& path);

// Display text for a path or name; bytes that are not UTF-8 become replacement characters.
QString display(std::string_view bytes);
// The bytes of a text for use as a path.
std::string fromDisplay(const QString& text);
// The bytes escaped as in a URL's path: letters, digits and "-_.~/" as they are, every other byte
// as %XX. percentDecoded undoes it; nothing for a "%" not followed by two hexadecimal digits.
std::string percentEncoded(std::string_view bytes);
std::optional<std::string> percentDecoded(std::string_view text);
}  // namespace Paths
