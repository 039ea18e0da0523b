#include "foundation/AtomicFile.h"

#include "foundation/Paths.h"

#include <QDateTime>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

QString write(const std::string& path, const QByteArray& bytes, unsigned mode)
{
    const std::string folder = Paths::parentPath(path);
    std::string tmp = Paths::join(folder.empty() ? "." : folder,
                                  "." + Paths::lastComponent(path) + ".tmp-XXXXXX");
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return QStringLiteral("cannot create a temporary file: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    auto fail = [&](const char* what) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(err)));
    };
    if (::fchmod(fd, mode) != 0) return fail("cannot set the file mode");
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        data += n;
        left -= n;
    }
    if (::fsync(fd) != 0) return fail("cannot flush");
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return QStringLiteral("cannot close: %1").arg(QString::fromLocal8Bit(std::strerror(err)));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return QStringLiteral("cannot rename into place: %1").arg(QString::fromLocal8Bit(std::strerror(err)));
    }
    // The rename itself lives in the folder; flush it too, so a crash cannot bring the old file back.
    if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::string setAside(const std::string& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    std::string target = path + ".unreadable-" + stamp.toStdString();
    // Never replace an earlier copy that was set aside in the same second.
    for (int i = 1; Paths::exists(target) && i < 1000; ++i)
        target = path + ".unreadable-" + stamp.toStdString() + "-" + std::to_string(i);
    if (::rename(path.c_str(), target.c_str()) != 0) return {};
    return target;
}

}  // namespace AtomicFile
