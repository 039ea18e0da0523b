#include "support/TestEnvironment.h"

#include "foundation/Clock.h"
#include "foundation/SharedInstances.h"
#include "platform/FileRevealer.h"
#include "platform/FullDiskAccess.h"
#include "platform/SystemSettingsOpener.h"
#include "platform/VolumeSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::unique_ptr<QTemporaryDir> g_dir;
constexpr int kPoolWaitMs = 30000;

class PerTestEnvironment : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        g_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarnby-test-XXXXXX"));
        const QString root = g_dir->path();
        QDir().mkpath(root + QStringLiteral("/home/.config"));
        QDir().mkpath(root + QStringLiteral("/home/.local/share"));
        ::setenv("HOME", (root + QStringLiteral("/home")).toLocal8Bit().constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + QStringLiteral("/home/.config")).toLocal8Bit().constData(), 1);
        ::setenv("XDG_DATA_HOME", (root + QStringLiteral("/home/.local/share")).toLocal8Bit().constData(), 1);
        // The other XDG folders take their defaults below this home unless a test sets them.
        for (const char* variable : {"XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
            ::unsetenv(variable);
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // Let queued work of the finished test run before its services go away; work still running
        // on the pool would use a shared service after it is deleted.
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone(kPoolWaitMs);
        QCoreApplication::processEvents();
        SharedInstances::resetAll();
        Clock::setShared(nullptr);
        VolumeSource::setShared(nullptr);
        FileRevealer::setShared(nullptr);
        SystemSettingsOpener::setShared(nullptr);
        FullDiskAccess::setProbe({});
        QCoreApplication::processEvents();
        // Permission tests may leave folders without write access; open them so they can go.
        if (g_dir) {
            ::chmod(g_dir->path().toLocal8Bit().constData(), 0700);
            QDir(g_dir->path()).removeRecursively();
        }
        g_dir.reset();
    }
};
}  // namespace

namespace TestEnvironment {

void install() { ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestEnvironment); }

std::string home() { return std::getenv("HOME"); }

std::string scratch(const std::string& name)
{
    const QString path = g_dir->path() + QStringLiteral("/scratch/") + QString::fromStdString(name);
    QDir().mkpath(path);
    return path.toStdString();
}

std::string writeFile(const std::string& path, const std::string& contents)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cannot write " << path;
    f.write(contents.data(), static_cast<qint64>(contents.size()));
    return path;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

int runUnprivileged(const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

int runWithPrivateMounts(const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kMountsNotAllowed);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

}  // namespace TestEnvironment
