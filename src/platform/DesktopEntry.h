// One desktop file read per the freedesktop Desktop Entry specification: groups, keys, value
// escapes and the Exec key's quoting and field codes. The installed-apps source, the running-apps
// reader and the autostart stand-in all read desktop files through it. Nothing here runs a program:
// Exec is only taken apart. Values are the file's bytes with the escapes undone; the text accessors
// decode them for display (invalid UTF-8 shows as replacement characters). Localized keys
// ("Name[de]") are kept under their full name and never stand in for the plain key.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class DesktopEntry {
public:
    // Larger files are not desktop entries worth reading.
    static constexpr size_t maxFileSize = 1024 * 1024;
    static constexpr std::string_view mainGroup = "Desktop Entry";

    // Reads the file at `path` (a link is followed; the target must be a regular file of at most
    // maxFileSize bytes). Nothing when it cannot be read or has no "Desktop Entry" group.
    static std::optional<DesktopEntry> read(const std::string& path);
    // Parses a file's contents; nothing when there is no "Desktop Entry" group.
    static std::optional<DesktopEntry> parse(std::string_view contents);

    // A key's value with the general escapes (\s \n \t \r \\) undone; nothing when absent. A group
    // named twice continues the first; a key named twice in a group takes the later value.
    std::optional<std::string> value(std::string_view key, std::string_view group = mainGroup) const;
    // The value as text; empty when absent.
    QString text(std::string_view key, std::string_view group = mainGroup) const;
    // A list value split at ";" (an escaped "\;" is part of its element), the trailing empty element
    // dropped.
    std::vector<std::string> list(std::string_view key, std::string_view group = mainGroup) const;
    // "true"/"1" and "false"/"0"; nothing when absent or anything else.
    std::optional<bool> boolean(std::string_view key, std::string_view group = mainGroup) const;
    // The group names in file order.
    std::vector<std::string> groups() const;

    QString type() const { return text("Type"); }
    QString name() const { return text("Name"); }
    QString icon() const { return text("Icon"); }
    QString exec() const { return text("Exec"); }
    QString tryExec() const { return text("TryExec"); }
    bool noDisplay() const { return boolean("NoDisplay").value_or(false); }
    bool hidden() const { return boolean("Hidden").value_or(false); }
    QString flatpak() const { return text("X-Flatpak"); }
    QString snapInstanceName() const { return text("X-SnapInstanceName"); }
    // X-GNOME-Autostart-enabled; an autostart entry is on unless it says false.
    bool autostartEnabled() const { return boolean("X-GNOME-Autostart-enabled").value_or(true); }

    // Exec split into its words, quoting undone and field codes dropped ("%%" is a "%"); nothing when
    // Exec is absent or its quoting is broken.
    std::optional<std::vector<std::string>> execArguments() const;
    // The program Exec names: its first word; empty when there is none.
    std::string program() const;

    // The Exec quoting rules on a value whose general escapes are already undone.
    static std::optional<std::vector<std::string>> splitExec(std::string_view command);

private:
    // Names and raw values are views of the file's text, which copies of the entry share.
    struct Key {
        size_t group;
        std::string_view name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<std::string_view>()(k.name) ^ (k.group * 0x9E3779B97F4A7C15ull); }
    };
    std::optional<std::string_view> raw(std::string_view key, std::string_view group) const;

    std::shared_ptr<const std::string> m_text;
    std::vector<std::string_view> m_groups;                      // in file order
    std::unordered_map<std::string_view, size_t> m_groupIndex;  // name -> its place in m_groups
    std::unordered_map<Key, std::string_view, KeyHash> m_values;
};
