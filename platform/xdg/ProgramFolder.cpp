/*
 * Chooses the program's working folder: the executable's own folder when it is writable and not an
 * installation, otherwise a vantrel-kvf folder under the user data home. An installation is
 * recognised by the desktop entry with XdgFileAssociation's base name in
 * <programDir>/../share/applications.
 */
#include "platform/xdg/ProgramFolder.h"

#include "platform/xdg/DataHome.h"
#include "platform/xdg/XdgFileAssociation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kvf::platform {

bool IsInstalled(const QString& programDir)
{
    return !programDir.isEmpty() && QFileInfo(programDir + QStringLiteral("/../share/applications/") +
                                              QLatin1String(XdgFileAssociation::kBaseName) + QStringLiteral(".desktop"))
                                        .isFile();
}

QString ProgramFolderFor(const QString& programDir, const QString& dataHome)
{
    // Root may write into /usr/bin, so writability alone does not tell an installation from a build.
    if (!programDir.isEmpty() && !IsInstalled(programDir) &&
        ::access(QFile::encodeName(programDir).constData(), W_OK) == 0) {
        // Example: a writable, uninstalled "/home/u/build//bin" gives "/home/u/build/bin/",
        // cleaned and with one trailing slash.
        return QDir::cleanPath(programDir) + u'/';
    }
    // An empty programDir also ends up here.
    const QString fallback = QDir::cleanPath(dataHome) + QStringLiteral("/vantrel-kvf");
    QDir().mkpath(fallback);
    return fallback + u'/';
}

QString ProgramFolder()
{
    return ProgramFolderFor(QCoreApplication::applicationDirPath(), DataHome());
}

} // namespace kvf::platform
