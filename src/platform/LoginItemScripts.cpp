/*
 * Builds the scripts as text and reads a name or a path back out of a delete or make script. Each
 * delete or make script is a fixed prefix, one string literal written by escaped(), and a fixed
 * suffix. literalBetween checks that shape and undoes the escaping, so text from deleteItem,
 * makeItem or makeNamedItem yields the literal it was built from. Paths go through Paths::display
 * when built and Paths::fromDisplay when read back.
 */
#include "platform/LoginItemScripts.h"

#include "foundation/Paths.h"

#include <string_view>

namespace {
// The same prefix and suffix constants serve the builders and the parsers below, so a change to
// one side changes both.
constexpr std::string_view kDeletePrefix = "tell application \"System Events\" to delete login item \"";
constexpr std::string_view kDeleteSuffix = "\"";
constexpr std::string_view kMakePrefix =
    "tell application \"System Events\" to make new login item at end with properties {path:\"";
constexpr std::string_view kMakeSuffix = "\", hidden:false}";
constexpr std::string_view kMakeNamedPrefix =
    "tell application \"System Events\" to make new login item at end with properties {name:\"";

// The literal between `prefix` and `suffix`, its escapes undone; nothing when the script has
// another shape or the literal is not escaped as escaped() writes it.
std::optional<QString> literalBetween(const std::string& script, std::string_view prefix, std::string_view suffix)
{
    // Only the two escapes escaped() writes are undone. For example, the inner text `a\"b\\c`
    // becomes `a"b\c`.
    const std::string_view s(script);
    // The size check keeps the prefix and suffix from overlapping, so the inner length computed
    // below cannot underflow.
    if (s.size() < prefix.size() + suffix.size() || s.substr(0, prefix.size()) != prefix ||
        s.substr(s.size() - suffix.size()) != suffix)
        return std::nullopt;
    const std::string_view inner = s.substr(prefix.size(), s.size() - prefix.size() - suffix.size());
    std::string text;
    for (size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        // A bare quote would end the literal early, so the script does not have the expected
        // shape.
        if (c == '"') return std::nullopt;
        if (c == '\\') {
            // A trailing lone backslash, or a backslash before any other character, is rejected.
            if (i + 1 >= inner.size() || (inner[i + 1] != '\\' && inner[i + 1] != '"')) return std::nullopt;
            text += inner[++i];
            continue;
        }
        text += c;
    }
    return QString::fromStdString(text);
}
}  // namespace

namespace LoginItemScripts {

// The string is heap-allocated and never freed, so the returned reference stays valid even during
// static destruction. Each output line is the item's name, "||", then its path, or nothing when
// reading the path fails inside the try block.
const std::string& listing()
{
    // Never destroyed (AppLifetime.h).
    static const auto& script = *new const std::string("set out to \"\"\n"
                                      "tell application \"System Events\"\n"
                                      "    repeat with li in login items\n"
                                      "        set p to \"\"\n"
                                      "        try\n"
                                      "            set p to path of li\n"
                                      "        end try\n"
                                      "        set out to out & (name of li) & \"||\" & p & linefeed\n"
                                      "    end repeat\n"
                                      "end tell\n"
                                      "return out");
    return script;
}

QString escaped(const QString& text)
{
    // Backslashes must be doubled first. Otherwise the backslash added before a quote would be
    // doubled too: `a"b` must give `a\"b`, not `a\\"b`.
    QString result = text;
    result.replace(u'\\', QStringLiteral("\\\\"));
    result.replace(u'"', QStringLiteral("\\\""));
    return result;
}

std::string deleteItem(const QString& name)
{
    return std::string(kDeletePrefix) + escaped(name).toStdString() + std::string(kDeleteSuffix);
}

std::string makeItem(const std::string& path)
{
    return std::string(kMakePrefix) + escaped(Paths::display(path)).toStdString() + std::string(kMakeSuffix);
}

std::string makeNamedItem(const QString& name)
{
    return std::string(kMakeNamedPrefix) + escaped(name).toStdString() + std::string(kMakeSuffix);
}

std::optional<QString> madeName(const std::string& script)
{
    // The named and path make scripts share kMakeSuffix, but their prefixes differ ("name:"
    // against "path:"), so each parser accepts only its own kind.
    return literalBetween(script, kMakeNamedPrefix, kMakeSuffix);
}

std::optional<QString> deletedName(const std::string& script)
{
    return literalBetween(script, kDeletePrefix, kDeleteSuffix);
}

std::optional<std::string> madePath(const std::string& script)
{
    // Returns nothing for any script that is not a path make script.
    const std::optional<QString> path = literalBetween(script, kMakePrefix, kMakeSuffix);
    if (!path) return std::nullopt;
    return Paths::fromDisplay(*path);
}

}  // namespace LoginItemScripts
