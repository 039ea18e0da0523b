/*
 * Default bodies of the two seams QuarantineFileSystem adds to FileOperations; tests override
 * both.
 */
#include "quarantine/QuarantineFileSystem.h"

#include "platform/FileReading.h"

#include <optional>

#include <QUuid>

std::string QuarantineFileSystem::newStoredNamePrefix() const
{
    // The UUID's first eight characters, the first group of hex digits, upper-cased.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8).toStdString();
}

int QuarantineFileSystem::readStoreFile(const std::string& path, size_t limit, std::string& out) const
{
    int err = 0;
    std::optional<std::string> bytes = FileReading::readSmallFile(path, limit, &err);
    if (bytes) out = std::move(*bytes);
    // On failure `out` is left as it was.
    return bytes ? 0 : err;
}
