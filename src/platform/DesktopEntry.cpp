/*
 * Parses a desktop file's text into groups and keys, and answers lookups from what it parsed.
 * parse keeps one copy of the text behind a shared pointer, and the group names, keys and raw
 * values are views into that copy, so every copy of an entry shares it and the views stay valid.
 * Each lookup takes the same path: raw finds the group's index and then the key, value undoes the
 * general escapes, and text, list and boolean build on value. execArguments passes value("Exec")
 * to splitExec, which undoes the Exec quoting and drops field codes through withoutFieldCodes.
 */
#include "platform/DesktopEntry.h"

#include "foundation/Paths.h"
#include "platform/FileReading.h"

#include <algorithm>
#include <cstdint>

namespace {

// Leading spaces and tabs are cut, and trailing ones plus a '\r', so a CRLF line loses its
// carriage return: "  Name=x\r" gives "Name=x".
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The general escapes of string values; an unknown escape stays as written, so the Exec rules
// still see "\"" and "\$". With `listSeparators`, an unescaped ";" ends an element instead.
std::vector<std::string> unescape(std::string_view raw, bool listSeparators)
{
    // Starts with one empty element, so an empty value still gives one element and value() can
    // always take front().
    std::vector<std::string> out(1);
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == ';' && listSeparators) {
            out.emplace_back();
            continue;
        }
        // A backslash that is the last character stays as written: "a\" gives "a\".
        if (c != '\\' || i + 1 == raw.size()) {
            out.back().push_back(c);
            continue;
        }
        const char next = raw[++i];
        switch (next) {
        case 's': out.back().push_back(' '); break;
        case 'n': out.back().push_back('\n'); break;
        case 't': out.back().push_back('\t'); break;
        case 'r': out.back().push_back('\r'); break;
        case '\\': out.back().push_back('\\'); break;
        // In a plain value "\;" keeps its backslash; in a list it becomes a ";" inside the
        // element: "a\;b;c" gives {"a;b", "c"}.
        case ';':
            if (!listSeparators) out.back().push_back('\\');
            out.back().push_back(';');
            break;
        default:
            out.back().push_back('\\');
            out.back().push_back(next);
        }
    }
    return out;
}

// Field codes stand for files, URLs, the icon, the name or the entry's own location at launch.
// Nothing is launched here, so each one expands to nothing; "%%" is a literal "%".
std::string withoutFieldCodes(std::string_view word, bool& hadCode)
{
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            out.push_back(word[i]);
        } else if (i + 1 < word.size() && word[i + 1] == '%') {
            out.push_back('%');
            ++i;
        } else {
            // The character after a lone '%' goes with it, and a '%' that ends the word is dropped
            // alone: "%f" gives "", "a%%b" gives "a%b", "x%" gives "x", and the last two of these
            // set hadCode.
            hadCode = true;
            if (i + 1 < word.size()) ++i;
        }
    }
    return out;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::read(const std::string& path)
{
    const std::optional<std::string> contents = FileReading::readSmallFile(path, maxFileSize);
    if (!contents) return std::nullopt;
    return parse(*contents);
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text)
{
    DesktopEntry entry;
    // The views stored below point into this shared copy, never into `text`, which may not outlive
    // the entry.
    entry.m_text = std::make_shared<const std::string>(text);
    std::string_view contents = *entry.m_text;
    if (contents.substr(0, 3) == "\xEF\xBB\xBF") contents.remove_prefix(3);
    // One more than the newline count bounds the number of keys, so m_values never rehashes while
    // it is filled.
    const size_t lines = size_t(std::count(contents.begin(), contents.end(), '\n')) + 1;
    entry.m_values.reserve(lines);
    constexpr size_t none = SIZE_MAX;  // a broken header: its keys belong to no group
    size_t current = none;
    while (!contents.empty()) {
        const size_t end = contents.find('\n');
        const std::string_view line = trimmed(contents.substr(0, end));
        contents = end == std::string_view::npos ? std::string_view() : contents.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // A line such as "[Group" or "[]" (shorter than 3) is a broken header: the keys up to
            // the next good header are dropped.
            if (line.back() != ']' || line.size() < 3) {
                current = none;
                continue;
            }
            // A group named again continues where it first stood.
            const std::string_view name = line.substr(1, line.size() - 2);
            // try_emplace keeps the first index when a name comes again, and the stored name is a
            // view into m_text.
            const auto [at, added] = entry.m_groupIndex.try_emplace(name, entry.m_groups.size());
            if (added) entry.m_groups.push_back(name);
            current = at->second;
            continue;
        }
        const size_t equals = line.find('=');
        // A line without '=' or a key before any group is skipped.
        if (current == none || equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        if (key.empty()) continue;
        // The group index is part of the key, so the same key in two groups is stored twice.
        entry.m_values.insert_or_assign(Key{current, key}, trimmed(line.substr(equals + 1)));  // a repeated key: the last value
    }
    // Other groups alone are not enough; without the main group the whole file is refused.
    if (!entry.m_groupIndex.contains(mainGroup)) return std::nullopt;
    return entry;
}

std::optional<std::string_view> DesktopEntry::raw(std::string_view key, std::string_view group) const
{
    const auto g = m_groupIndex.find(group);
    if (g == m_groupIndex.end()) return std::nullopt;
    const auto k = m_values.find(Key{g->second, key});
    if (k == m_values.end()) return std::nullopt;
    return k->second;
}

std::optional<std::string> DesktopEntry::value(std::string_view key, std::string_view group) const
{
    const std::optional<std::string_view> found = raw(key, group);
    if (!found) return std::nullopt;
    // Without list separators unescape returns exactly one element.
    return unescape(*found, false).front();
}

QString DesktopEntry::text(std::string_view key, std::string_view group) const
{
    const std::optional<std::string> found = value(key, group);
    return found ? Paths::display(*found) : QString();
}

std::vector<std::string> DesktopEntry::list(std::string_view key, std::string_view group) const
{
    const std::optional<std::string_view> found = raw(key, group);
    // An empty value gives an empty list, not one empty element.
    if (!found || found->empty()) return {};
    std::vector<std::string> out = unescape(*found, true);
    // Only one trailing empty element goes: "a;b;" gives {"a", "b"}, but "a;;" gives {"a", ""}.
    if (out.back().empty()) out.pop_back();
    return out;
}

std::optional<bool> DesktopEntry::boolean(std::string_view key, std::string_view group) const
{
    const std::optional<std::string_view> found = raw(key, group);
    if (!found) return std::nullopt;
    // Matched exactly and case-sensitively: "True" or "yes" give nothing.
    if (*found == "true" || *found == "1") return true;
    if (*found == "false" || *found == "0") return false;
    return std::nullopt;
}

std::vector<std::string> DesktopEntry::groups() const
{
    std::vector<std::string> out;
    // Copied into owned strings so the result outlives the entry.
    for (const std::string_view g : m_groups) out.emplace_back(g);
    return out;
}

std::optional<std::vector<std::string>> DesktopEntry::execArguments() const
{
    const std::optional<std::string> command = value("Exec");
    if (!command) return std::nullopt;
    return splitExec(*command);
}

std::string DesktopEntry::program() const
{
    const auto arguments = execArguments();
    // Empty both when Exec is absent or broken and when every word was dropped as a field code.
    return arguments && !arguments->empty() ? arguments->front() : std::string();
}

std::optional<std::vector<std::string>> DesktopEntry::splitExec(std::string_view command)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (true) {
        while (i < command.size() && (command[i] == ' ' || command[i] == '\t' || command[i] == '\n')) ++i;
        if (i == command.size()) break;
        std::string word;
        bool quoted = false;
        bool hadCode = false;
        while (i < command.size() && command[i] != ' ' && command[i] != '\t' && command[i] != '\n') {
            // A quoted part may be joined to plain text in one word: a"b c"d gives "ab cd".
            if (command[i] == '"') {
                // Inside quotes a backslash escapes '"', '`', '$' and '\'; any other backslash is
                // literal. Field codes may not appear in a quoted word, but "%%" there is still "%".
                quoted = true;
                std::string inside;
                ++i;
                while (i < command.size() && command[i] != '"') {
                    // "a\"b" inside quotes gives a"b, while "a\xb" keeps its backslash and gives
                    // a\xb.
                    if (command[i] == '\\' && i + 1 < command.size() &&
                        (command[i + 1] == '"' || command[i + 1] == '`' || command[i + 1] == '$' || command[i + 1] == '\\'))
                        ++i;
                    inside.push_back(command[i++]);
                }
                // An unclosed quote refuses the whole Exec, not just its last word.
                if (i == command.size()) return std::nullopt;  // no closing quote
                ++i;
                word += withoutFieldCodes(inside, hadCode);
                continue;
            }
            // Outside quotes the Desktop Entry format allows no reserved character; files that use a
            // backslash anyway mean the next character itself.
            const size_t start = i;
            // The plain run ends at a quote so a quoted part can follow in the same word; a
            // backslash skips the next character here, so an escaped space does not end the word.
            while (i < command.size() && command[i] != ' ' && command[i] != '\t' && command[i] != '\n' &&
                   command[i] != '"') {
                if (command[i] == '\\' && i + 1 < command.size()) ++i;
                ++i;
            }
            std::string plain;
            for (size_t j = start; j < i; ++j) {
                if (command[j] == '\\' && j + 1 < i) ++j;
                plain.push_back(command[j]);
            }
            word += withoutFieldCodes(plain, hadCode);
        }
        // A word that was only field codes stands for arguments we do not have.
        if (!word.empty() || (quoted && !hadCode)) words.push_back(std::move(word));
    }
    return words;
}
