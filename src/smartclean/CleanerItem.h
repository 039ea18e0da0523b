// One junk file or folder that a Smart Clean scanner found. The engine's category lists and the
// screens share the same instance (held by shared pointer); only the selection changes after
// creation. Made on the engine's scan worker and moved to the main thread before it is published;
// main thread from then on.
#pragma once

#include "platform/WalkedItem.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

class CleanerItem : public QObject {
    Q_OBJECT
public:
    // What the scan saw of the entry itself (never through a link), so that a cleanup can tell an
    // item that was replaced or rewritten since the preview.
    struct DiskIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        mode_t kind = 0;  // the S_IFMT bits
        int64_t size = 0;  // st_size: meaningful for a regular file
        int64_t mtimeSeconds = 0;
        int64_t mtimeNanoseconds = 0;
        bool operator==(const DiskIdentity&) const = default;

        double modifiedSince1970() const { return double(mtimeSeconds) + double(mtimeNanoseconds) * 1e-9; }

        // The entry at `path` as it is now; nullopt when it cannot be read.
        static std::optional<DiskIdentity> of(const std::string& path);
        static DiskIdentity of(const struct stat& st);
        bool isRegularFile() const;
        bool isDirectory() const;
    };

    // A folder as it is now, for an entry that no walk found: a cleanup reaches the entry again
    // only from there.
    struct ScannedRoot {
        std::string path;
        dev_t device = 0;
        uint64_t stableId = 0;  // FileSystemId::stable of its file system
        ino_t inode = 0;
        // The folder at `path` (a link there is followed) as it is now; nullopt when it is none.
        static std::optional<ScannedRoot> of(const std::string& path);
    };

    // A scanner's finding as a plain value, which the engine turns into the shared item.
    struct Found {
        QString name;
        std::string path;
        uint64_t size = 0;
        bool isDirectory = false;
        QString iconName;
        std::optional<DiskIdentity> identity;
        // What the scanner's walk saw of the entry, from the category's folder it started at.
        // None (a finding no walk made): the entry's own folder as it is when the item is made
        // stands for that folder.
        std::optional<WalkedItem> walked = std::nullopt;
    };

    CleanerItem(QString name, std::string path, uint64_t size, bool isDirectory, QString iconName,
                std::optional<QString> appBundleIdentifier = std::nullopt);
    // `checkContent`: a regular file that was rewritten in place no longer counts as the item.
    static std::shared_ptr<CleanerItem> make(Found found, bool checkContent = true);

    const QUuid& id() const { return id_; }
    const QString& name() const { return name_; }
    const std::string& path() const { return path_; }
    QString displayPath() const;
    uint64_t size() const { return size_; }
    bool isDirectory() const { return isDirectory_; }
    const QString& iconName() const { return iconName_; }
    const std::optional<QString>& appBundleIdentifier() const { return appBundleIdentifier_; }

    bool isSelected() const { return isSelected_; }
    // Every write is announced, also one that keeps the value.
    void setSelected(bool selected);
    // Grows whenever any item's selection changes: totals of selected items are kept while it
    // stays the same.
    static uint64_t selectionGeneration();

    const std::optional<DiskIdentity>& identity() const { return identity_; }
    void setIdentity(std::optional<DiskIdentity> identity) { identity_ = identity; }
    // The entry as the scan saw it, reached from its scanned folder: what a cleanup may remove.
    // None when the scan could not read it.
    const std::optional<WalkedItem>& walked() const { return walked_; }

signals:
    void changed();

private:
    QUuid id_ = QUuid::createUuid();
    QString name_;
    std::string path_;
    uint64_t size_ = 0;
    bool isDirectory_ = false;
    QString iconName_;
    std::optional<QString> appBundleIdentifier_;
    bool isSelected_ = false;
    std::optional<DiskIdentity> identity_;
    std::optional<WalkedItem> walked_;
};

using CleanerItemPtr = std::shared_ptr<CleanerItem>;
