// The system's FileRevealer: asks the desktop's file manager over D-Bus (the freedesktop
// org.freedesktop.FileManager1 ShowItems call with the item's file URL, ShowFolders for a folder's
// contents) and, when no file manager answers, opens the enclosing folder (or the folder itself)
// with the desktop's opener (xdg-open, through QDesktopServices with a URL, never a shell line).
// The steps can be replaced (tests).
#pragma once

#include "platform/FileRevealer.h"

#include <functional>

class DesktopFileRevealer : public FileRevealer {
public:
    // Asks the file manager to show `item`; calls `done` on the main thread with whether it did.
    using ShowItems = std::function<void(const QUrl& item, std::function<void(bool shown)> done)>;
    // Opens a folder; false when it could not.
    using OpenFolder = std::function<bool(const QUrl& folder)>;

    static constexpr const char* kService = "org.freedesktop.FileManager1";
    static constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";
    static constexpr const char* kMethod = "ShowItems";
    static constexpr int kTimeoutMs = 5000;

    static constexpr const char* kShowFoldersMethod = "ShowFolders";

    explicit DesktopFileRevealer(ShowItems showItems = {}, OpenFolder openFolder = {}, ShowItems showFolders = {});

    void reveal(const std::string& path) override;
    void showFolder(const std::string& path) override;

    // The session bus calls; `done` false when there is no bus, no file manager, or an error.
    static void showItemsOverDBus(const QUrl& item, std::function<void(bool shown)> done);
    static void showFoldersOverDBus(const QUrl& folder, std::function<void(bool shown)> done);
    static bool openWithDesktop(const QUrl& folder);

private:
    static void callFileManager(const char* method, const QUrl& url, std::function<void(bool shown)> done);

    ShowItems showItems_;
    OpenFolder openFolder_;
    ShowItems showFolders_;
};
