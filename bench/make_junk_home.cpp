// make-junk-home DIR: builds a repeatable home folder of about 300,000 files for the Smart Clean
// benchmark, with junk for every category in the macOS layout and in the Linux places (XDG cache,
// data, config and state folders with the browsers', package managers' and editors' own folders,
// the home freedesktop Trash, user-dirs.dirs). Files are sparse (truncated, never written), so the
// home costs little disk space. It holds fewer than 50 large hidden files, so the large-file walk
// goes through all of ~/Library and the XDG folders.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string g_root;
size_t g_files = 0;
const time_t kNow = std::time(nullptr);
constexpr time_t kDay = 86400;

void fail(const std::string& what)
{
    std::fprintf(stderr, "make-junk-home: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void makeFolders(const std::string& path)
{
    for (size_t pos = g_root.size() + 1; pos != std::string::npos; pos = path.find('/', pos + 1)) {
        if (::mkdir(path.substr(0, pos).c_str(), 0755) != 0 && errno != EEXIST) fail("mkdir " + path.substr(0, pos));
    }
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) fail("mkdir " + path);
}

void setAge(const std::string& path, time_t daysOld)
{
    const timespec t[2] = {{kNow - daysOld * kDay, 0}, {kNow - daysOld * kDay, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW);
}

// A sparse file of `size` bytes below the home, `daysOld` days old when given.
void file(const std::string& relative, uint64_t size, time_t daysOld = -1)
{
    const std::string path = g_root + "/" + relative;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("create " + path);
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) fail("truncate " + path);
    ::close(fd);
    if (daysOld >= 0) setAge(path, daysOld);
    ++g_files;
}

void text(const std::string& relative, const std::string& contents)
{
    const std::string path = g_root + "/" + relative;
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) fail("create " + path);
    std::fputs(contents.c_str(), f);
    std::fclose(f);
    ++g_files;
}

uint64_t sizeFor(size_t i) { return (i * 2654435761u) % 20000 + 1; }

// `folders` folders below `base`, each with `files` files spread over a few subfolders.
void tree(const std::string& base, size_t folders, size_t files, const std::string& prefix)
{
    for (size_t f = 0; f < folders; ++f) {
        const std::string folder = base + "/" + prefix + std::to_string(f);
        for (size_t sub = 0; sub < 4; ++sub) makeFolders(g_root + "/" + folder + "/d" + std::to_string(sub));
        for (size_t i = 0; i < files; ++i)
            file(folder + "/d" + std::to_string(i % 4) + "/f" + std::to_string(i), sizeFor(f * 7919 + i));
    }
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-junk-home DIR\n");
        return 2;
    }
    g_root = argv[1];
    if (::mkdir(g_root.c_str(), 0755) != 0 && errno != EEXIST) fail("mkdir " + g_root);
    constexpr uint64_t MiB = 1024 * 1024;

    // ~/Library: caches, logs, application data, preferences, containers, developer folders.
    tree("Library/Caches", 60, 1500, "com.vendor.app");
    tree("Library/Caches/Google/Chrome", 1, 2000, "Default");
    tree("Library/Caches/Homebrew", 1, 200, "downloads");
    tree("Library/Logs", 20, 200, "com.vendor.tool");
    tree("Library/Logs/DiagnosticReports", 1, 500, "reports");
    tree("Library/Application Support", 100, 300, "com.vendor.gone");
    tree("Library/Application Support/Code/CachedData", 1, 1000, "build");
    tree("Library/Application Support/MobileSync/Backup", 3, 2000, "device");
    makeFolders(g_root + "/Library/Preferences");
    for (size_t i = 0; i < 400; ++i) file("Library/Preferences/com.vendor.pref" + std::to_string(i) + ".plist", 8000 + i * 10);
    tree("Library/Containers/com.apple.mail/Data/Library/Mail Downloads", 1, 500, "attachments");
    tree("Library/Containers/com.docker.docker/Data", 1, 100, "vms");
    tree("Library/Developer/Xcode/DerivedData", 20, 2000, "Project");
    tree("Library/Developer/CoreSimulator/Devices", 5, 2000, "device");
    // Fewer than fifty large hidden files: the large-file walk never stops early.
    makeFolders(g_root + "/Library/Application Support/Archives");
    for (size_t i = 0; i < 30; ++i) file("Library/Application Support/Archives/backup" + std::to_string(i) + ".zip", 150 * MiB);

    // The Trash, downloads, desktop, projects, npm.
    tree(".Trash", 100, 50, "deleted");
    makeFolders(g_root + "/Downloads");
    for (size_t i = 0; i < 300; ++i) file("Downloads/file" + std::to_string(i) + ".bin", sizeFor(i) + 2000, i % 2 ? 60 : 3);
    for (size_t i = 0; i < 30; ++i) file("Downloads/Installer" + std::to_string(i) + ".dmg", 40 * MiB, 90);
    tree("Downloads/unpacked", 20, 100, "archive");
    makeFolders(g_root + "/Desktop/isos");
    for (size_t i = 0; i < 100; ++i)
        file("Desktop/Screenshot 2024-01-" + std::to_string(i) + ".png", sizeFor(i) + 100, i % 2 ? 60 : 3);
    for (size_t i = 0; i < 10; ++i) file("Desktop/isos/distro" + std::to_string(i) + ".iso", 700 * MiB);
    for (size_t p = 0; p < 30; ++p) {
        const std::string project = "Projects/project" + std::to_string(p);
        tree(project + "/node_modules", 1, 1500, "pkg");
        tree(project + "/src", 1, 100, "module");
    }
    tree(".npm/_cacache", 1, 10000, "content");

    // The Linux places.
    tree(".cache", 40, 1000, "app");
    makeFolders(g_root + "/.local/share/Trash/files");
    makeFolders(g_root + "/.local/share/Trash/info");
    for (size_t i = 0; i < 100; ++i) {
        const std::string name = "deleted" + std::to_string(i) + ".txt";
        file(".local/share/Trash/files/" + name, sizeFor(i));
        text(".local/share/Trash/info/" + name + ".trashinfo",
             "[Trash Info]\nPath=/home/user/" + name + "\nDeletionDate=2024-01-01T00:00:00\n");
    }
    tree(".config", 50, 100, "org.vendor.Gone");
    tree(".local/share", 30, 200, "org.vendor.Data");
    tree(".local/state", 10, 100, "org.vendor.State");
    // The tools' own Linux folders: browsers, package managers, editors.
    tree(".cache/google-chrome/Default/Cache", 1, 2000, "Cache_Data");
    tree(".cache/mozilla/firefox/abc.default-release", 1, 1500, "cache2");
    tree(".cache/microsoft-edge/Default/Cache", 1, 800, "Cache_Data");
    tree(".cache/BraveSoftware/Brave-Browser/Default", 1, 800, "Cache");
    tree(".cache/opera", 1, 400, "Cache");
    tree(".cache/yarn", 1, 3000, "v6");
    tree(".cache/pnpm", 1, 200, "metadata");
    tree(".local/share/pnpm/store", 1, 3000, "v3");
    for (const char* editor : {"Code", "Cursor"}) {
        const std::string base = std::string(".config/") + editor;
        tree(base + "/Cache", 1, 300, "Cache_Data");
        tree(base + "/CachedData", 1, 300, "build");
        tree(base + "/User/workspaceStorage", 20, 10, "workspace");
        tree(base + "/logs", 5, 20, "session");
    }
    // Large hidden files in the XDG folders (still fewer than fifty in all), and one in the Trash
    // that only the Trash category lists.
    makeFolders(g_root + "/.cache/downloader");
    makeFolders(g_root + "/.local/share/backups");
    makeFolders(g_root + "/.config/dumps");
    makeFolders(g_root + "/.local/state/logs");
    file(".cache/downloader/movie.part", 300 * MiB);
    file(".local/share/backups/home.tar", 400 * MiB);
    file(".config/dumps/core.gz", 120 * MiB);
    file(".local/state/logs/huge.log", 150 * MiB);
    file(".local/share/Trash/files/distro.iso", 2048 * MiB);
    text(".local/share/Trash/info/distro.iso.trashinfo",
         "[Trash Info]\nPath=/home/user/distro.iso\nDeletionDate=2024-01-01T00:00:00\n");
    makeFolders(g_root + "/Pictures/Screenshots");
    for (size_t i = 0; i < 50; ++i)
        file("Pictures/Screenshots/Screenshot from 2024-02-" + std::to_string(i) + ".png", sizeFor(i) + 100, 60);
    text(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");

    // Folder times last: adding entries above made every folder new.
    for (size_t i = 0; i < 20; ++i) setAge(g_root + "/Downloads/unpacked/archive" + std::to_string(i), 60);
    setAge(g_root + "/Downloads/unpacked", 60);

    std::printf("home=%s\nfiles=%zu\n", g_root.c_str(), g_files);
    return 0;
}
