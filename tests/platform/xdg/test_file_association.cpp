// The freedesktop files that register *.kvf, written into a temporary data home.
#include "platform/xdg/XdgFileAssociation.h"

#include "platform/xdg/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using kvf::platform::DesktopEntryExec;
using kvf::platform::XdgFileAssociation;

namespace {

// An unreadable file gives an empty string, so the checks fail instead of the test crashing.
QString ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The value of `key` in the desktop entry, as written.
QString EntryValue(const QString& entry, const QString& key)
{
    // Takes the first line that begins with "key=" and returns the rest of it untrimmed, or an
    // empty string when no line matches.
    for (const QString& line : entry.split(u'\n')) {
        if (line.startsWith(key + u'=')) {
            return line.mid(key.size() + 1);
        }
    }
    return {};
}

// Reads an Exec value back the way a desktop launcher does: string escapes first, then quoting, then field
// codes (%f stays as the marker "<%f>").
QStringList ParseExec(const QString& value)
{
    // First pass: \s, \n, \t and \r become their characters, and any other escaped character
    // stands for itself, so "\\\\" becomes "\\". A backslash at the very end is kept as is.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == u's'   ? QChar(u' ')
                         : next == u'n' ? QChar(u'\n')
                         : next == u't' ? QChar(u'\t')
                         : next == u'r' ? QChar(u'\r')
                                        : next;
        } else {
            unescaped += value[i];
        }
    }
    QStringList args;
    QString arg;
    bool inArg = false;
    // Second pass: spaces split the arguments, a quoted part is joined to its argument, and inside
    // quotes a backslash keeps the next character. `inArg` marks a started argument, so "" still
    // yields an empty one.
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (c == u'"') {
            inArg = true;
            for (++i; i < unescaped.size() && unescaped[i] != u'"'; ++i) {
                if (unescaped[i] == u'\\' && i + 1 < unescaped.size()) {
                    ++i;
                }
                arg += unescaped[i];
            }
        } else if (c == u' ') {
            if (inArg) {
                args << arg;
            }
            arg.clear();
            inArg = false;
        } else if (c == u'%' && i + 1 < unescaped.size()) {
            inArg = true;
            const QChar code = unescaped[++i];
            arg += code == u'%' ? QStringLiteral("%") : QStringLiteral("<%") + code + u'>';
        } else {
            inArg = true;
            arg += c;
        }
    }
    if (inArg) {
        args << arg;
    }
    return args;
}

TEST(DesktopEntryExec, PlainPathIsWrittenAsItStands)
{
    // A plain path is written unquoted, while a path with a space is quoted as a whole.
    EXPECT_EQ(DesktopEntryExec(QStringLiteral("/usr/bin/kvf")), QStringLiteral("/usr/bin/kvf /r %f"));
    EXPECT_EQ(DesktopEntryExec(QStringLiteral("/opt/my apps/kvf")), QStringLiteral("\"/opt/my apps/kvf\" /r %f"));
}

TEST(DesktopEntryExec, EveryProgramPathReadsBackUnchanged)
{
    const QString paths[] = {
        QStringLiteral("/usr/bin/kvf"),          QStringLiteral("/home/ann/My Programs/kvf"),
        QStringLiteral("/home/ann/100%/kvf"),    QStringLiteral("/tmp/a\"quote/kvf"),
        QStringLiteral("/tmp/$HOME/`date`/kvf"), QStringLiteral("/tmp/back\\slash/kvf"),
        QStringLiteral("/tmp/it's (mine)/kvf"),  QStringLiteral("/tmp/tab\there/kvf"),
        QStringLiteral("/tmp/new\nline/kvf"),    QStringLiteral("/tmp/Größe/kvf"),
    };
    // Each path must parse back into exactly three arguments: the path, "/r" and the %f marker. A
    // raw newline would end the Exec key early.
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString exec = DesktopEntryExec(path);
        EXPECT_FALSE(exec.contains(u'\n')) << "a newline would end the key";
        EXPECT_EQ(ParseExec(exec), (QStringList{path, QStringLiteral("/r"), QStringLiteral("<%f>")}));
    }
}

class FileAssociationTest : public ::testing::Test
{
protected:
    QTemporaryDir m_home;
    // Each test gets a fresh temporary folder as its data home.
    XdgFileAssociation m_association{m_home.path(), false};
};

TEST_F(FileAssociationTest, WritesMimePackageDesktopEntryAndIcon)
{
    m_association.Write(QStringLiteral("/opt/vantrel/kvf"));

    // The mime package, desktop entry and icon are all looked for at fixed paths under the data
    // home.
    const QString mime = ReadAll(m_home.path() + QStringLiteral("/mime/packages/vantrel-kvf.xml"));
    EXPECT_TRUE(mime.contains(QStringLiteral("<mime-type type=\"application/x-kvf-vault\">"))) << mime.toStdString();
    EXPECT_TRUE(mime.contains(QStringLiteral("<comment>KVF File</comment>")));
    EXPECT_TRUE(mime.contains(QStringLiteral("<glob pattern=\"*.kvf\"/>")));
    EXPECT_TRUE(mime.contains(QStringLiteral("<glob pattern=\"*.KVF\"/>")));

    const QString entry = ReadAll(m_home.path() + QStringLiteral("/applications/vantrel-kvf.desktop"));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n"))) << entry.toStdString();
    EXPECT_EQ(EntryValue(entry, QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(EntryValue(entry, QStringLiteral("Exec")), QStringLiteral("/opt/vantrel/kvf /r %f"));
    EXPECT_EQ(EntryValue(entry, QStringLiteral("MimeType")), QStringLiteral("application/x-kvf-vault;"));
    EXPECT_EQ(EntryValue(entry, QStringLiteral("Icon")), QStringLiteral("vantrel-kvf"));

    const QString icon = ReadAll(m_home.path() + QStringLiteral("/icons/hicolor/scalable/apps/vantrel-kvf.svg"));
    EXPECT_TRUE(icon.startsWith(QStringLiteral("<svg"))) << "icon missing or not SVG";
}

TEST_F(FileAssociationTest, RewriteReplacesFilesWholeAndLeavesNoTemporaries)
{
    m_association.Write(QStringLiteral("/old/kvf"));
    const QString entryPath = m_association.DesktopEntryPath();
    // A second name for the old file: replacing by rename leaves it intact, rewriting in place would not.
    const QString oldLink = m_home.path() + QStringLiteral("/old.desktop");
    // A hard link to the first entry. If Write replaces files by renaming, the link still holds
    // the old content and the check below tells the two cases apart.
    ASSERT_EQ(::link(QFile::encodeName(entryPath).constData(), QFile::encodeName(oldLink).constData()), 0);

    m_association.Write(QStringLiteral("/new/kvf"));

    EXPECT_EQ(EntryValue(ReadAll(entryPath), QStringLiteral("Exec")), QStringLiteral("/new/kvf /r %f"));
    EXPECT_EQ(EntryValue(ReadAll(oldLink), QStringLiteral("Exec")), QStringLiteral("/old/kvf /r %f"));
    // Exactly one file in each folder shows that the rewrite left no temporary files behind.
    for (const QString& folder : {QStringLiteral("/applications"), QStringLiteral("/mime/packages"),
                                  QStringLiteral("/icons/hicolor/scalable/apps")}) {
        EXPECT_EQ(QDir(m_home.path() + folder).entryList(QDir::Files).size(), 1) << folder.toStdString();
    }
}

TEST_F(FileAssociationTest, InstalledProgramWritesNothing)
{
    // <prefix>/bin/kvf beside <prefix>/share/applications/vantrel-kvf.desktop: the installation registers
    // the type system-wide, so the home folder stays untouched; without the entry it is a copy of its own.
    QTemporaryDir prefix;
    const QString program = prefix.path() + QStringLiteral("/bin/kvf");
    const QString entry = prefix.path() + QStringLiteral("/share/applications/vantrel-kvf.desktop");
    ASSERT_TRUE(QDir().mkpath(prefix.path() + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
    {
        // An empty entry is enough: IsInstalled only needs the file to exist.
        QFile installed(entry);
        ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(kvf::platform::IsInstalled(prefix.path() + QStringLiteral("/bin")));
    m_association.Write(program);
    // Hidden entries are counted too, so nothing at all may be created in the home folder.
    EXPECT_TRUE(QDir(m_home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // Without the installed entry, the same program counts as a copy of its own and gets its files
    // written.
    ASSERT_TRUE(QFile::remove(entry));
    EXPECT_FALSE(kvf::platform::IsInstalled(prefix.path() + QStringLiteral("/bin")));
    m_association.Write(program);
    EXPECT_TRUE(QFileInfo::exists(m_association.DesktopEntryPath()));
    EXPECT_TRUE(QFileInfo::exists(m_association.MimePackagePath()));
}

TEST_F(FileAssociationTest, UnwritableFoldersAreIgnoredSilently)
{
    // A plain file where a folder should be blocks that folder even for root.
    const struct
    {
        QString blocked;
        bool entryWritten, mimeWritten;
    } cases[] = {
        {QStringLiteral("applications"), false, true},
        {QStringLiteral("mime"), true, false},
        {QStringLiteral("icons"), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked.toStdString());
        QTemporaryDir home;
        // A plain file with the folder's name stands where the folder should be.
        QFile blocker(home.path() + u'/' + c.blocked);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        XdgFileAssociation association{home.path(), true};
        association.Write(QStringLiteral("/opt/vantrel/kvf"));
        EXPECT_EQ(QFileInfo::exists(association.DesktopEntryPath()), c.entryWritten);
        EXPECT_EQ(QFileInfo::exists(association.MimePackagePath()), c.mimeWritten);
    }
    QTemporaryDir parent;
    QFile file(parent.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Here the home itself is a plain file, and Write must simply return.
    XdgFileAssociation{file.fileName(), true}.Write(QStringLiteral("/opt/vantrel/kvf"));
}

TEST(FileAssociationUpdaters, DesktopMimeDatabaseKnowsVaultFilesInBothCases)
{
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        GTEST_SKIP() << "update-mime-database not installed";
    }
    QTemporaryDir home;
    XdgFileAssociation{home.path(), true}.Write(QStringLiteral("/opt/vantrel/kvf"));
    // The cache is rebuilt by a detached process; give it a few seconds.
    const QString cache = home.path() + QStringLiteral("/mime/mime.cache");
    // Waits up to 100 × 50 ms, 5 seconds, for the cache to appear.
    for (int i = 0; i < 100 && !QFileInfo::exists(cache); ++i) {
        QThread::msleep(50);
    }
    ASSERT_TRUE(QFileInfo::exists(cache)) << "update-mime-database did not run";
    // Set before the database object is made, so that it reads the new cache from the temporary
    // home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QMimeDatabase db;
    // "Mixed.Kvf" matches neither of the two globs written above, so its match rests on the
    // database matching extensions regardless of case.
    for (const char* name : {"vault.kvf", "VAULT.KVF", "Mixed.Kvf"}) {
        EXPECT_EQ(db.mimeTypeForFile(QString::fromLatin1(name), QMimeDatabase::MatchExtension).name(),
                  QStringLiteral("application/x-kvf-vault"))
            << name;
    }
}

} // namespace
