#include "quarantine/QuarantineFileSystem.h"

#include <QUuid>

std::string QuarantineFileSystem::newStoredNamePrefix() const
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8).toStdString();
}
