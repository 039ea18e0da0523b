/*
 * Exercises the desktop-entry parser and reader. `parse` takes the whole text and gives an empty
 * result when the text is empty or lacks a main group. Otherwise its accessors read typed values
 * from the main group, or from a named group. The tests pin down how groups and keys are merged,
 * how escapes, lists and booleans are read, and how Exec lines are split with their field codes
 * dropped. They also check which files on disk `read` accepts.
 */
#include "platform/DesktopEntry.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>

using Words = std::vector<std::string>;

TEST(DesktopEntry, GroupsKeysAndAccessors)
{
    // One text covers many cases at once: a leading byte sequence before the first comment, CRLF
    // line ends, a key before any header, spaces around "=", trailing blanks, a line without "=",
    // an action group, and the main header named a second time.
    const auto entry = DesktopEntry::parse("\xEF\xBB\xBF# A comment\r\n"
                                           "Stray=before any group\n"
                                           "[Desktop Entry]\r\n"
                                           "Type = Application\n"
                                           "Name=Text Editor\n"
                                           "Name[de]=Texteditor\n"
                                           "Icon=/opt/editor/icon.png  \n"
                                           "NoDisplay=false\n"
                                           "Hidden=1\n"
                                           "X-Flatpak=org.example.Editor\n"
                                           "X-SnapInstanceName=editor_beta\n"
                                           "X-GNOME-Autostart-enabled=false\n"
                                           "Terminal=yes\n"
                                           "Categories=Utility;Text\\;Editor;\n"
                                           "Comment=Edit\\stext\\nfiles\\\\ and \\qmore\n"
                                           "garbage line\n"
                                           "[Desktop Action new-window]\n"
                                           "Name=New Window\n"
                                           "Exec=editor --new\n"
                                           "[Desktop Entry]\n"
                                           "Name=Editor\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->groups(), (Words{"Desktop Entry", "Desktop Action new-window"}));
    EXPECT_EQ(entry->type(), "Application");
    EXPECT_EQ(entry->name(), "Editor");  // a repeated group and key: the later one wins
    EXPECT_EQ(entry->text("Name[de]"), "Texteditor");
    // The trailing blanks after the path are trimmed from the value.
    EXPECT_EQ(entry->icon(), "/opt/editor/icon.png");
    EXPECT_FALSE(entry->noDisplay());
    // "1" is read as true here, while "yes" for Terminal below gives no boolean at all.
    EXPECT_TRUE(entry->hidden());
    EXPECT_EQ(entry->flatpak(), "org.example.Editor");
    EXPECT_EQ(entry->snapInstanceName(), "editor_beta");
    EXPECT_FALSE(entry->autostartEnabled());
    // An unaccepted spelling yields nullopt rather than false, so callers can tell "not set" from
    // "set wrong".
    EXPECT_EQ(entry->boolean("Terminal"), std::nullopt);
    // ";" separates items, "\;" keeps a semicolon inside an item, and the trailing separator adds
    // no empty last item.
    EXPECT_EQ(entry->list("Categories"), (Words{"Utility", "Text;Editor"}));
    // "\s" becomes a space, "\n" a newline and "\\" one backslash, while the unknown "\q" is kept
    // exactly as written.
    EXPECT_EQ(entry->value("Comment"), "Edit text\nfiles\\ and \\qmore");
    // A key standing before any group header belongs to no group, so it is not found.
    EXPECT_EQ(entry->value("Stray"), std::nullopt);
    // Without a group argument, value reads the main group only, and Exec is set only in the
    // action group.
    EXPECT_EQ(entry->value("Exec"), std::nullopt);
    EXPECT_EQ(entry->value("Exec", "Desktop Action new-window"), "editor --new");
    // With no Exec in the main group, program is the empty string and exec is empty.
    EXPECT_EQ(entry->program(), "");
    EXPECT_TRUE(entry->exec().isEmpty());

    // A file whose only group is an action group has no main group, so parse gives nothing.
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Action x]\nName=Only an action\n"));
    EXPECT_FALSE(DesktopEntry::parse(""));
    // With no autostart key at all, autostartEnabled defaults to true.
    EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]\n")->autostartEnabled());
}

TEST(DesktopEntry, RepeatedGroupsContinueAndRepeatedKeysReplace)
{
    // What each key reads in each group after the file, and the groups in the order they first stood.
    using Reads = std::vector<std::tuple<const char*, const char*, std::optional<std::string>>>;
    // Each case pairs a file text with the groups expected in first-seen order and (group, key,
    // expected value) reads, where nullopt means the key is absent.
    const struct {
        const char* label;
        const char* file;
        Words groups;
        Reads reads;
    } cases[] = {
        {"a repeated key: the last value", "[Desktop Entry]\nName=A\nName=B\nName=C\n", {"Desktop Entry"},
         {{"Desktop Entry", "Name", "C"}}},
        {"a repeated group continues the first",
         "[Desktop Entry]\nName=A\n[X]\nK=1\n[Desktop Entry]\nIcon=i\n[X]\nK=2\nL=3\n", {"Desktop Entry", "X"},
         {{"Desktop Entry", "Name", "A"}, {"Desktop Entry", "Icon", "i"}, {"X", "K", "2"}, {"X", "L", "3"}, {"X", "Name", std::nullopt}}},
        {"the main group named again after another", "[X]\nK=1\n[Desktop Entry]\nName=A\n[X]\n[Desktop Entry]\nName=B\n",
         {"X", "Desktop Entry"}, {{"Desktop Entry", "Name", "B"}, {"X", "K", "1"}}},
        {"a key spelt with spaces is the same key", "[Desktop Entry]\nName = A\nName=B\n", {"Desktop Entry"},
         {{"Desktop Entry", "Name", "B"}}},
        {"keys differ by case and locale", "[Desktop Entry]\nName=A\nname=b\nName[de]=c\n", {"Desktop Entry"},
         {{"Desktop Entry", "Name", "A"}, {"Desktop Entry", "name", "b"}, {"Desktop Entry", "Name[de]", "c"}}},
        {"an empty value still replaces", "[Desktop Entry]\nName=A\nName=\n", {"Desktop Entry"}, {{"Desktop Entry", "Name", ""}}},
        {"after a broken header keys belong to no group", "[Desktop Entry]\nName=A\n[Broken\nName=B\n", {"Desktop Entry"},
         {{"Desktop Entry", "Name", "A"}}},
        {"a group named like another but for case is its own", "[Desktop Entry]\nName=A\n[desktop entry]\nName=B\n",
         {"Desktop Entry", "desktop entry"}, {{"Desktop Entry", "Name", "A"}, {"desktop entry", "Name", "B"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto entry = DesktopEntry::parse(c.file);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->groups(), c.groups);
        // value takes the key first and the group second.
        for (const auto& [group, key, value] : c.reads) EXPECT_EQ(entry->value(key, group), value) << group << " / " << key;
    }
}

TEST(DesktopEntry, ExecQuotingAndFieldCodes)
{
    // Each line as written in the file: the general escapes are undone first, then the quoting.
    const struct {
        const char* line;
        // nullopt is expected when no Exec key exists, or when its quoting cannot be split; an
        // empty Exec gives an empty list.
        std::optional<Words> words;
    } cases[] = {
        {"Exec=gedit %U", Words{"gedit"}},
        {"Exec=/usr/bin/gedit --new-window %F", Words{"/usr/bin/gedit", "--new-window"}},
        {"Exec=\"/opt/My Editor/run\" --file=%f", Words{"/opt/My Editor/run", "--file="}},
        {"Exec=\"/opt/a \\\\\"b\\\\\" \\\\$HOME\" x", Words{"/opt/a \"b\" $HOME", "x"}},
        {"Exec=\"/opt/back\\\\\\\\slash\"", Words{"/opt/back\\slash"}},
        {"Exec=app --icon %i --name %c %k %%d 100%%", Words{"app", "--icon", "--name", "%d", "100%"}},
        {"Exec=%f app", Words{"app"}},
        {"Exec=app \"\" last", Words{"app", "", "last"}},
        {"Exec=env\\sA=1   app\\t%u", Words{"env", "A=1", "app"}},
        {"Exec=\"/opt/un terminated", std::nullopt},
        {"Exec=", Words{}},
        {"Name=no exec", std::nullopt},
    };
    // In the C++ literals "\\\\\"" is two backslashes and a quote in the file. General unescaping
    // leaves "\"" for the Exec quoting to turn into a plain quote, so "/opt/a \\"b\\" \\$HOME"
    // becomes /opt/a "b" $HOME.
    for (const auto& c : cases) {
        const auto entry = DesktopEntry::parse(std::string("[Desktop Entry]\n") + c.line + "\n");
        ASSERT_TRUE(entry) << c.line;
        // Field codes (%f %F %u %U %i %c %k) vanish even inside a word, so "--file=%f" stays
        // "--file=". "%%" becomes "%". A word left empty by a removed code is dropped, but a
        // quoted "" stays as an empty word. "\s" and "\t" become separators.
        EXPECT_EQ(entry->execArguments(), c.words) << c.line;
        // program is the first word, or "" when there is none or the line could not be split.
        EXPECT_EQ(entry->program(), c.words && !c.words->empty() ? c.words->front() : "") << c.line;
    }
}

TEST(DesktopEntry, ReadsOnlySmallRegularFiles)
{
    const std::string folder = TestEnvironment::scratch("entries");
    const std::string good = TestEnvironment::writeFile(folder + "/good.desktop", "[Desktop Entry]\nName=Good\n");
    const std::string link = folder + "/link.desktop";
    ASSERT_EQ(::symlink(good.c_str(), link.c_str()), 0);
    std::string padded = "[Desktop Entry]\nName=Big\n#";
    // The padding fills a comment line, so the text still parses at exactly maxFileSize bytes; one
    // byte more, below, must be refused.
    padded.resize(DesktopEntry::maxFileSize, 'x');
    const std::string atCap = TestEnvironment::writeFile(folder + "/cap.desktop", padded);
    const std::string overCap = TestEnvironment::writeFile(folder + "/over.desktop", padded + "x");
    const std::string fifo = folder + "/fifo.desktop";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    EXPECT_EQ(DesktopEntry::read(good)->name(), "Good");
    // A symlink to an entry is followed and read like the file itself.
    EXPECT_EQ(DesktopEntry::read(link)->name(), "Good");
    EXPECT_EQ(DesktopEntry::read(atCap)->name(), "Big");
    EXPECT_FALSE(DesktopEntry::read(overCap));
    // A FIFO is refused, not opened for reading.
    EXPECT_FALSE(DesktopEntry::read(fifo));  // returns at once rather than waiting for a writer
    // A folder and a missing path both give an empty result rather than an error.
    EXPECT_FALSE(DesktopEntry::read(folder));
    EXPECT_FALSE(DesktopEntry::read(folder + "/missing.desktop"));

    ::chmod(good.c_str(), 0600);
    // After the owner-only chmod, the unprivileged child cannot open the file. A status of 0 means
    // the lambda saw read give nothing.
    EXPECT_EQ(TestEnvironment::runUnprivileged([&] { return !DesktopEntry::read(good); }), 0);
}
