#include "scan/AdminHelperScript.h"

#include <nlohmann/json.hpp>

namespace {
const char* const pathKey = "path";
const char* const nameKey = "name";
const char* const sizeKey = "size";
const char* const isDirKey = "isDir";
const char* const parentPathKey = "parentPath";

const std::string* stringMember(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}
}  // namespace

std::optional<AdminHelperScript::ScanEntry> AdminHelperScript::ScanEntry::decode(std::string_view line)
{
    // Invalid UTF-8 inside a string is a parse error too.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!object.is_object()) return std::nullopt;

    const std::string* path = stringMember(object, pathKey);
    const std::string* name = stringMember(object, nameKey);
    const std::string* parentPath = stringMember(object, parentPathKey);
    const auto size = object.find(sizeKey);
    const auto isDir = object.find(isDirKey);
    // Only a whole non-negative JSON integer that fits 64 bits is a size; the parser keeps such a
    // number unsigned and turns a negative, fractional or too large one into another kind.
    if (!path || !name || !parentPath || size == object.end() || !size->is_number_unsigned() ||
        isDir == object.end() || !isDir->is_boolean())
        return std::nullopt;
    return ScanEntry{*path, *name, size->get<uint64_t>(), isDir->get<bool>(), *parentPath};
}

std::vector<std::string_view> AdminHelperScript::splitLines(std::string_view output)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i <= output.size(); ++i) {
        if (i < output.size() && output[i] != '\n' && output[i] != '\r') continue;
        if (i > start) lines.push_back(output.substr(start, i - start));
        if (i + 1 < output.size() && output[i] == '\r' && output[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}
