// Shows an item in the desktop's file manager, its enclosing folder open with the item selected
// (the scanner's "reveal" action), or a folder's own contents (the dashboard's folder rows). The system revealer is DesktopFileRevealer; screens call
// FileRevealer::shared() and tests install a fake with setShared(). Main thread only.
#pragma once

#include <QUrl>
#include <string>

class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // `path` holds the file system's bytes.
    virtual void reveal(const std::string& path) = 0;
    // Opens a window on the folder's own contents. A revealer that only records reveals may leave
    // it out.
    virtual void showFolder(const std::string& path) {}

    static FileRevealer& system();
    static FileRevealer& shared();
    // nullptr puts the system revealer back.
    static void setShared(FileRevealer* revealer);

    // The file URL of a path with every byte kept: what is not plain ASCII is percent-encoded,
    // so a name that is not UTF-8 is never turned into another name.
    static QUrl fileUrl(const std::string& path);
};
