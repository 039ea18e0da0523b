#include "support/TestEnvironment.h"
#include "uninstaller/AppUninstallerService.h"
#include "uninstaller/LeftoverFinder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using Category = RelatedFile::Category;
using Rule = LeftoverFinder::Rule;

namespace {
std::string file(const std::string& path, size_t bytes) { return TestEnvironment::writeFile(path, std::string(bytes, 'x')); }

std::vector<std::tuple<std::string, Category, uint64_t>> summary(const std::vector<RelatedFile>& files,
                                                                 const std::string& home)
{
    std::vector<std::tuple<std::string, Category, uint64_t>> out;
    for (const RelatedFile& f : files) {
        EXPECT_EQ(f.path.substr(f.path.rfind('/') + 1), f.name);
        out.emplace_back(f.path.substr(home.size() + 1), f.category, f.size);
    }
    return out;
}
}  // namespace

TEST(LeftoverFinder, NameMatching)
{
    const struct {
        const char* item;
        const char* id;
        const char* name;
        Rule rule;
        bool matches;
    } cases[] = {
        // Containment of the identifier, equality, a blank or full-stop prefix, a word.
        {"com.example.notelyapp", "com.example.notelyapp", "Notely", Rule::library, true},
        {"Notely", "com.example.notelyapp", "Notely", Rule::library, true},
        {"Notely Sync", "com.example.notelyapp", "Notely", Rule::library, true},
        {"notely.log", "com.example.notelyapp", "Notely", Rule::library, true},
        {"my-notely-data", "com.example.notelyapp", "Notely", Rule::library, true},
        {"NotelyBackup", "com.example.notelyapp", "Notely", Rule::library, false},
        // The name without blanks is a candidate; a single word of the name is not.
        {"SketchPad", "com.example.sketch", "Sketch Pad", Rule::library, true},
        {"Pad", "com.example.sketch", "Sketch Pad", Rule::library, false},
        {"my Sketch Pad files", "com.example.sketch", "Sketch Pad", Rule::library, false},
        // The identifier stands on component boundaries, in any letter case.
        {"com.foo.bar.savedState", "com.foo.bar", "Bar", Rule::identifierOnly, true},
        {"ABC123.com.foo.bar", "com.foo.bar", "Bar", Rule::identifierOnly, true},
        {"Com.Foo.Bar", "com.foo.bar", "Bar", Rule::identifierOnly, true},
        {"com.foo.barista", "com.foo.bar", "Bar", Rule::library, false},
        {"xcom.foo.bar", "com.foo.bar", "Bar", Rule::identifierOnly, false},
        {"com.foo.barista.com.foo.bar", "com.foo.bar", "Bar", Rule::identifierOnly, true},
        {"Editor", "com.example.editor", "Editor", Rule::identifierOnly, false},
        {"anything", "", "", Rule::library, false},
        // A word needs three characters; equality and prefixes do not.
        {"my-go-cache", "", "Go", Rule::library, false},
        {"go.log", "", "Go", Rule::library, true},
        {"group.editor", "com.example.editor", "Editor", Rule::library, true},
        {"café-data", "", "Café", Rule::library, true},
        {"CAFÉ", "", "café", Rule::library, true},
        {"cafe\u0301s", "", "cafe", Rule::library, false},  // the accent rides on the e: "cafés" is one word
        // The Linux folders take names and the identifier alike: by equality or a "." or " "
        // prefix only. A desktop app's identifier is often its bare name.
        {"my-notely-data", "com.example.notelyapp", "Notely", Rule::linux, false},
        {"notely.conf", "com.example.notelyapp", "Notely", Rule::linux, true},
        {"Notely", "com.example.notelyapp", "Notely", Rule::linux, true},
        {"com.example.notelyapp", "com.example.notelyapp", "Notely", Rule::linux, true},
        {"com.example.notelyapp.plugins", "com.example.notelyapp", "Notely", Rule::linux, true},
        {"com.example.notelyapp-1", "com.example.notelyapp", "Notely", Rule::linux, false},
        {"old.com.example.notelyapp", "com.example.notelyapp", "Notely", Rule::linux, false},
        {"my-foo-data", "foo", "Foo", Rule::linux, false},
        {"old-foo", "foo", "Foo", Rule::linux, false},
        {"foo", "foo", "Foo", Rule::linux, true},
        {"Foo Backup", "foo", "", Rule::linux, true},
        {"foo.ini", "foo", "", Rule::linux, true},
        {"my-foo-data", "foo", "Foo", Rule::library, true},  // the Library rows keep the word match
    };
    for (const auto& c : cases) {
        const qsizetype length = LeftoverFinder::matchLength(QString::fromUtf8(c.item), QString::fromUtf8(c.id),
                                                             QString::fromUtf8(c.name), c.rule);
        EXPECT_EQ(length > 0, c.matches) << c.item << " / " << c.id << " / " << c.name;
    }
    EXPECT_TRUE(AppUninstallerService::nameMatches("my-notely-data", "com.example.notelyapp", "Notely"));
    // The claim is as long as the longest candidate that matched.
    EXPECT_EQ(LeftoverFinder::matchLength("com.example.editor.pro.plist", "com.example.editor.pro", "Editor Pro",
                                          Rule::library),
              22);
}

TEST(LeftoverFinder, LibraryRowsAndTheirSizeRules)
{
    const std::string home = TestEnvironment::home();
    const std::string lib = home + "/Library";
    file(lib + "/Caches/com.example.editor/a", 100);
    file(lib + "/Caches/com.example.editor/.hidden", 1000);
    file(lib + "/Caches/com.example.editor/.git/objects", 1000);
    ::mkdir((lib + "/Caches/Editor").c_str(), 0700);  // empty: dropped
    file(lib + "/Application Support/Editor/data", 100);
    file(lib + "/Preferences/com.example.editor.plist", 30);
    file(lib + "/Preferences/editor.empty.plist", 0);
    file(lib + "/Saved Application State/com.example.editor.savedState/w", 40);
    file(lib + "/Saved Application State/Editor/w", 40);  // only the identifier counts here
    file(lib + "/Containers/com.example.editor/x", 500);
    file(lib + "/Group Containers/ABCDE12345.com.example.editor/x", 60);
    file(lib + "/Group Containers/group.editor/x", 70);
    file(lib + "/Logs/Editor.log", 10);  // a file in a folder-measured row
    file(lib + "/Logs/Editor/today.log", 20);
    file(lib + "/Logs/DiagnosticReports/Editor_2024.crash", 15);
    file(lib + "/Caches/com.example.editorial/x", 5);  // another app's
    // A link is measured as the link: nothing below it in a folder row, its own size in an item row.
    const std::string big = TestEnvironment::scratch("big");
    file(big + "/payload", 5000);
    ASSERT_EQ(::symlink(big.c_str(), (lib + "/Caches/com.example.editor.link").c_str()), 0);
    ASSERT_EQ(::symlink("../gone", (lib + "/Preferences/com.example.editor.link").c_str()), 0);

    const auto found = AppUninstallerService::findRelatedFiles("com.example.editor", "Editor", home);
    const std::vector<std::tuple<std::string, Category, uint64_t>> expected = {
        {"Library/Containers/com.example.editor", Category::containers, 500},
        {"Library/Caches/com.example.editor", Category::cache, 100},
        {"Library/Application Support/Editor", Category::applicationSupport, 100},
        {"Library/Group Containers/group.editor", Category::containers, 70},
        {"Library/Group Containers/ABCDE12345.com.example.editor", Category::containers, 60},
        {"Library/Saved Application State/com.example.editor.savedState", Category::savedState, 40},
        {"Library/Preferences/com.example.editor.plist", Category::preferences, 30},
        {"Library/Logs/Editor", Category::logs, 20},
        {"Library/Logs/DiagnosticReports/Editor_2024.crash", Category::crashReports, 15},
        {"Library/Preferences/com.example.editor.link", Category::preferences, 7},
    };
    // Equal sizes keep table order (Caches before Application Support); listing order decides
    // nothing else here because every other size differs.
    EXPECT_EQ(summary(found, home), expected);
    EXPECT_EQ(AppUninstallerService::calcDirectorySize(lib + "/Caches/com.example.editor.link"), 0u);
    EXPECT_EQ(AppUninstallerService::calcDirectorySize(lib + "/Logs/Editor.log"), 0u);
    EXPECT_EQ(AppUninstallerService::calcFileSize(lib + "/missing"), 0u);
}

TEST(LeftoverFinder, LinuxRows)
{
    const std::string home = TestEnvironment::home();
    file(home + "/.cache/org.example.Editor/blob", 300);
    file(home + "/.cache/editor/x", 250);
    file(home + "/.config/editor.conf", 12);
    file(home + "/.config/my-editor-notes/x", 99);  // a word: not in these folders
    file(home + "/.local/state/org.example.Editor/history", 9);
    file(home + "/.local/share/applications/org.example.Editor.desktop", 80);
    file(home + "/.config/autostart/org.example.Editor.desktop", 70);
    file(home + "/.var/app/org.example.Editor/config/x", 400);
    file(home + "/.var/app/org.example.Editor.Plugin/x", 400);
    file(home + "/snap/org.example.Editor/common/x", 0);  // empty
    const std::string elsewhere = TestEnvironment::scratch("elsewhere");
    file(elsewhere + "/x", 9999);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (home + "/.config/Editor").c_str()), 0);

    const auto found = LeftoverFinder::findRelatedFiles("org.example.Editor", "Editor", home, "org.example.Editor.desktop");
    const std::vector<std::tuple<std::string, Category, uint64_t>> expected = {
        {".var/app/org.example.Editor", Category::containers, 400},
        {".cache/org.example.Editor", Category::cache, 300},
        {".cache/editor", Category::cache, 250},
        {".local/share/applications/org.example.Editor.desktop", Category::applicationSupport, 80},
        {".config/autostart/org.example.Editor.desktop", Category::preferences, 70},
        {".config/Editor", Category::preferences, elsewhere.size()},
        {".config/editor.conf", Category::preferences, 12},
        {".local/state/org.example.Editor", Category::logs, 9},
    };
    auto got = summary(found, home);
    // Folder listing order is the file system's: compare the two size-12-and-up ties as a set.
    std::sort(got.begin(), got.end());
    auto want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    // A bare identifier takes no entry that merely holds it as a word.
    file(home + "/.config/my-foo-data/x", 10);
    file(home + "/.cache/old-foo/x", 10);
    file(home + "/.local/share/foo/x", 10);
    const auto foo = LeftoverFinder::findRelatedFiles("foo", "Foo", home, "foo.desktop");
    ASSERT_EQ(foo.size(), 1u);
    EXPECT_EQ(foo[0].path, home + "/.local/share/foo");

    // The folders every app shares are nobody's, whatever the app is called.
    file(home + "/.local/share/fonts/f.ttf", 10);
    file(home + "/.config/systemd/user/x.service", 10);
    file(home + "/.config/mimeapps.list", 10);
    EXPECT_TRUE(LeftoverFinder::findRelatedFiles("fonts", "Systemd", home).empty());
    EXPECT_TRUE(LeftoverFinder::findRelatedFiles("mimeapps", "mimeapps", home).empty());
}

TEST(LeftoverFinder, AnUnreadableFolderAddsNothingAndTheOthersStillCount)
{
    const std::string home = TestEnvironment::home();
    file(home + "/Library/Caches/com.example.editor/a", 100);
    file(home + "/Library/Application Support/Editor/b", 200);
    ::chmod((home + "/..").c_str(), 0755);
    ::chmod((home + "/Library/Caches").c_str(), 0700);  // root's own: not for the user below
    const int status = TestEnvironment::runUnprivileged([&] {
        const auto found = AppUninstallerService::findRelatedFiles("com.example.editor", "Editor", home);
        return found.size() == 1 && found[0].name == "Editor" && found[0].size == 200;
    });
    EXPECT_EQ(status, 0);
}
