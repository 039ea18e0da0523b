#include "scan/DefaultFileSystem.h"

#include "foundation/SharedInstances.h"
#include "quarantine/QuarantineFileSystem.h"

#include <QFile>
#include <cerrno>

DefaultFileSystem& DefaultFileSystem::shared()
{
    return SharedHolder<DefaultFileSystem>::get([] { return new DefaultFileSystem; });
}

std::optional<QString> DefaultFileSystem::trashItem(const std::string& path)
{
    const QString text = QFile::decodeName(QByteArray::fromStdString(path));
    if (QFile::encodeName(text).toStdString() != path) return QuarantineFileSystem::errnoText(EILSEQ);
    // The item itself is renamed into the Trash: a link goes as a link, a folder's links are not followed.
    QFile file(text);
    if (file.moveToTrash()) return std::nullopt;
    return file.errorString();
}

std::optional<QString> DefaultFileSystem::removeItem(const std::string& path)
{
    QString error = QuarantineFileSystem().removeTree(path);
    if (error.isEmpty()) return std::nullopt;
    return error;
}
