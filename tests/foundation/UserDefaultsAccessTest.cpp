// A settings file that exists but cannot be opened (left as root's by a run as root) is whole: it
// stays where it is and is never replaced by the next change.
#include "foundation/Paths.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(UserDefaults, AFileThatCannotBeOpenedIsKeptAndNeverOverwritten)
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
        // The change lasts for the run; nothing is stored over the file.
        return !defaults.lastWriteError().isEmpty() && defaults.boolean("x") == true;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"com.tarnby.app.plist"});
    QFile kept(QString::fromStdString(path));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("root's settings"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}
