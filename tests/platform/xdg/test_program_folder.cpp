// Where the container folders and the manual live.
#include "platform/xdg/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using kvf::platform::ProgramFolderFor;

namespace {

// The four cases are the program folder with and without a trailing slash, a folder that does not
// exist, and an empty path. The first two expect the folder itself with one '/' appended, and the
// last two expect the per-user fallback.
TEST(ProgramFolder, WritableProgramFolderOrPerUserDataFolder)
{
    QTemporaryDir programDir;
    QTemporaryDir dataHome;
    // The fallback is the data home plus the program's own subfolder, and like every result here
    // it ends in a slash.
    const QString fallback = dataHome.path() + QStringLiteral("/vantrel-kvf/");
    const struct
    {
        QString programDir;
        QString expected;
    } cases[] = {
        {programDir.path(), programDir.path() + u'/'},
        {programDir.path() + u'/', programDir.path() + u'/'},
        {programDir.path() + QStringLiteral("/missing"), fallback},
        {QString(), fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programDir.toStdString());
        EXPECT_EQ(ProgramFolderFor(c.programDir, dataHome.path()), c.expected);
    }
    // The fallback must exist on disk after the loop, so ProgramFolderFor is expected to create it
    // and not only name it.
    EXPECT_TRUE(QFileInfo(fallback).isDir()) << "the fallback folder is created";
}

TEST(ProgramFolder, InstalledProgramUsesThePerUserDataFolder)
{
    // Root may write into <prefix>/bin; the installation's desktop entry still sends the folders home.
    QTemporaryDir prefix;
    QTemporaryDir dataHome;
    const QString bin = prefix.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(prefix.path() + QStringLiteral("/share/applications")));
    // An empty desktop entry under <prefix>/share/applications is enough to mark bin as an
    // installed program, because its content is never written.
    QFile entry(prefix.path() + QStringLiteral("/share/applications/vantrel-kvf.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();
    EXPECT_EQ(ProgramFolderFor(bin, dataHome.path()), dataHome.path() + QStringLiteral("/vantrel-kvf/"));
    EXPECT_TRUE(QDir(bin).isEmpty()) << "nothing is created beside an installed program";
}

TEST(ProgramFolder, UnwritableProgramFolderFallsBack)
{
    // Removing the write permission does not stop root from writing, so as root the fallback would
    // not be reached.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes everywhere";
    }
    QTemporaryDir programDir;
    QTemporaryDir dataHome;
    ASSERT_TRUE(QFile::setPermissions(programDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(ProgramFolderFor(programDir.path(), dataHome.path()), dataHome.path() + QStringLiteral("/vantrel-kvf/"));
    // The write permission is given back so that QTemporaryDir can delete the folder when it goes
    // out of scope.
    QFile::setPermissions(programDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram)
{
    int argc = 1;
    char name[] = "test_program_folder";
    char* argv[] = {name, nullptr};
    // applicationDirPath needs a QCoreApplication, so one is built from a one-entry argv that ends
    // in nullptr.
    QCoreApplication app(argc, argv);
    EXPECT_EQ(kvf::platform::ProgramFolder(), QCoreApplication::applicationDirPath() + u'/');
}

} // namespace
