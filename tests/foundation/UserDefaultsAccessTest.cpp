// A settings file that exists but cannot be opened (left by a session of another user) is set
// aside like a damaged one, never replaced by the next change.
#include "foundation/Paths.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(UserDefaults, AFileThatCannotBeOpenedIsSetAsideNotOverwritten)
{
    const std::string folder = TestEnvironment::scratch("config");
    for (std::string p = Paths::parentPath(folder); p.size() > 1; p = Paths::parentPath(p)) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0) ::chmod(p.c_str(), st.st_mode | 0005);
    }
    ::chown(folder.c_str(), 65534, 65534);
    const std::string path = TestEnvironment::writeFile(folder + "/com.tarnby.app.plist", "root's settings");
    ::chmod(path.c_str(), 0600);  // owned by root: "nobody" cannot read it

    const int status = TestEnvironment::runUnprivileged([&] {
        UserDefaults defaults(path);
        defaults.set("x", QVariant(true));
        return defaults.lastWriteError().isEmpty() && UserDefaults(path).boolean("x") == true;
    });
    EXPECT_EQ(status, 0);
    const QStringList kept =
        QDir(QString::fromStdString(folder)).entryList({"com.tarnby.app.plist.unreadable-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile aside(QString::fromStdString(folder) + "/" + kept[0]);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("root's settings"));
}
