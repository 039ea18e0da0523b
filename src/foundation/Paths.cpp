/*
 * Path helpers that work on the file system's raw bytes. standardizePath expands a leading tilde
 * through homeDirectory or the password database, then rebuilds the path from its non-empty
 * components, resolving ".." only in absolute paths. It then asks exists whether a "/private"
 * prefix can be dropped, so its result can depend on the disk. The remaining functions are string
 * operations on paths, stat and realpath wrappers, UTF-8 conversion for display, and a
 * percent-encoding pair whose decoder rejects malformed escapes.
 */
#include "foundation/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

namespace Paths {

std::string homeDirectory()
{
    // An empty HOME counts as unset, so the password entry for the real user id is tried next; "/"
    // is the last resort.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

namespace {
std::string expandTilde(std::string_view path)
{
    if (path.empty() || path[0] != '~') return std::string(path);
    const size_t slash = path.find('/');
    // The user name runs from after "~" to the first "/" or the end: "~bob/x" gives "bob", while
    // "~" and "~/x" give an empty name, meaning the current user.
    const std::string_view user = path.substr(1, slash == std::string_view::npos ? path.size() - 1 : slash - 1);
    std::string home;
    if (user.empty()) {
        home = homeDirectory();
    } else {
        const passwd* pw = getpwnam(std::string(user).c_str());
        // An unknown user leaves the path exactly as given, tilde included.
        if (!pw || !pw->pw_dir) return std::string(path);
        home = pw->pw_dir;
    }
    if (slash == std::string_view::npos) return home;
    return home + std::string(path.substr(slash));
}
}  // namespace

std::string standardizePath(std::string_view input)
{
    const std::string expanded = expandTilde(input);
    if (expanded.empty()) return {};
    const bool absolute = expanded[0] == '/';

    std::vector<std::string_view> parts;
    std::string_view rest(expanded);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        // In a relative path ".." stays as a component, since there is nothing known to climb out
        // of. In an absolute one it pops the previous part, and at the root it is dropped:
        // "/a/../../b" gives "/b".
        if (part == ".." && absolute) {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }

    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.push_back('/');
        out.append(parts[i]);
    }
    // A relative path made only of "." and empty parts, such as "./", yields an empty result
    // rather than ".".
    if (!absolute && out.empty()) return {};

    // Needs a part after "private", so "/private" itself stays; "/private/tmp/x" becomes "/tmp/x"
    // only when that exists on disk.
    if (absolute && parts.size() > 1 && parts[0] == "private") {
        const std::string withoutPrivate = out.substr(std::string("/private").size());
        if (exists(withoutPrivate)) return withoutPrivate;
    }
    return out;
}

std::string lastComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parentPath(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    // With no slash there is no parent, so the result is empty; for "/a" the slash is at index 0
    // and the parent is the root.
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string join(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    // Leading slashes of the name are stripped so exactly one separator remains: join("/a/", "/b")
    // gives "/a/b", and an empty folder gives "/b".
    if (out.empty() || out.back() != '/') out.push_back('/');
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    out.append(name);
    return out;
}

bool isSameOrBelow(std::string_view path, std::string_view folder)
{
    if (path == folder) return true;
    if (folder == "/") return !path.empty() && path[0] == '/';
    // The character after the folder must be "/", so "/ab" is not below "/a"; the test is purely
    // textual.
    return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string resolved(const std::string& path)
{
    // With a null buffer realpath allocates the result, which is released with free; any failure
    // gives an empty string.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string out(real);
    std::free(real);
    return out;
}

QString display(std::string_view bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

std::string fromDisplay(const QString& text) { return text.toStdString(); }

std::string percentEncoded(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Widening to unsigned makes bytes above 0x7F index the hex table correctly, giving "%C3"
        // for 0xC3.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_' || b == '.' ||
            b == '~' || b == '/') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0xf]);
        }
    }
    return out;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // An escape needs two hex digits after "%": a trailing "%", "%4" or "%zz" makes the whole
        // decode fail. Both cases of hex digits are accepted.
        if (i + 2 >= text.size() || hex(text[i + 1]) < 0 || hex(text[i + 2]) < 0) return std::nullopt;
        out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
        i += 2;
    }
    return out;
}

}  // namespace Paths
