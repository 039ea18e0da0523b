/*
 * Tests the desktop file revealer in two parts: fileUrl must turn a local path into a file URL
 * whose encoded path decodes back to the exact input bytes, and DesktopFileRevealer must choose
 * between injected callbacks. Those callbacks are one that asks the file manager to show an item
 * and reports through a completion whether it answered, one that opens a folder, and an optional
 * one that asks the file manager to show a folder. Each behaviour test loops over both answers,
 * building a fresh revealer and fresh records every pass.
 */
#include "platform/DesktopFileRevealer.h"

#include <gtest/gtest.h>

TEST(FileRevealer, FileUrlsKeepEveryByte)
{
    EXPECT_EQ(FileRevealer::fileUrl("/home/a b/c.txt").toString(QUrl::FullyEncoded), QStringLiteral("file:///home/a%20b/c.txt"));
    // The 0xE9 byte is not ASCII, and '#', '?' and '%' would otherwise be read as fragment, query
    // and escape markers, so every one must come out percent-encoded.
    const QUrl odd = FileRevealer::fileUrl("/tmp/caf\xe9#?%");
    EXPECT_TRUE(odd.isValid());
    EXPECT_EQ(odd.toEncoded(), QByteArray("file:///tmp/caf%E9%23%3F%25"));
    // Decoding the encoded path byte for byte gives back the input, so no byte was dropped or
    // rewritten.
    EXPECT_EQ(QByteArray::fromPercentEncoding(odd.path(QUrl::FullyEncoded).toLatin1()), QByteArray("/tmp/caf\xe9#?%"));
}

// The file manager is asked to show the item; only when it does not answer is the enclosing
// folder opened instead.
TEST(FileRevealer, ShowsTheItemAndFallsBackToItsFolder)
{
    for (bool fileManagerAnswers : {true, false}) {
        std::vector<QUrl> shown, opened;
        DesktopFileRevealer revealer(
            [&](const QUrl& item, std::function<void(bool)> done) {
                shown.push_back(item);
                done(fileManagerAnswers);
            },
            [&](const QUrl& folder) {
                opened.push_back(folder);
                return true;
            });
        revealer.reveal("/home/u/Library/Caches/big.bin");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], QUrl::fromLocalFile(QStringLiteral("/home/u/Library/Caches/big.bin")));
        if (fileManagerAnswers) {
            EXPECT_TRUE(opened.empty());
        } else {
            ASSERT_EQ(opened.size(), 1u);
            // The fallback opens the parent: the last path component is dropped, so
            // ".../Caches/big.bin" becomes ".../Caches".
            EXPECT_EQ(opened[0], QUrl::fromLocalFile(QStringLiteral("/home/u/Library/Caches")));
        }
    }
}

// A folder's own contents: the file manager is asked to show the folder, or the folder is opened.
TEST(FileRevealer, ShowsAFolderAndFallsBackToOpeningIt)
{
    for (bool fileManagerAnswers : {true, false}) {
        std::vector<QUrl> items, folders, opened;
        DesktopFileRevealer revealer(
            [&](const QUrl& item, std::function<void(bool)> done) {
                // This item callback always answers true, so an empty items list below shows that
                // showFolder never went through it.
                items.push_back(item);
                done(true);
            },
            [&](const QUrl& folder) {
                opened.push_back(folder);
                return true;
            },
            [&](const QUrl& folder, std::function<void(bool)> done) {
                folders.push_back(folder);
                done(fileManagerAnswers);
            });
        revealer.showFolder("/home/u/Downloads");
        const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/u/Downloads"));
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(folders, std::vector<QUrl>{folder});
        // Unlike reveal, the fallback here opens the folder itself, not its parent.
        EXPECT_EQ(opened, fileManagerAnswers ? std::vector<QUrl>{} : std::vector<QUrl>{folder});
    }
}
