// What the administrator helper prints, read back: one ScanEntry per JSON line of its output.
// Used by the administrator scan; the helper program (tools/admin-helper) is the writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AdminHelperScript {
public:
    AdminHelperScript() = delete;

    static constexpr const char* helperName = "tarnby_admin_helper";

    struct ScanEntry {
        std::string path;
        std::string name;
        uint64_t size = 0;
        bool isDir = false;
        std::string parentPath;

        // One line of the helper's output. Empty when a key is missing or holds the wrong kind of
        // value (a size that is negative, fractional or text), or the line is not a JSON object.
        static std::optional<ScanEntry> decode(std::string_view line);
        bool operator==(const ScanEntry&) const = default;
    };

    // The non-empty lines of `output`, split at every LF, CR or CR LF.
    static std::vector<std::string_view> splitLines(std::string_view output);
};
