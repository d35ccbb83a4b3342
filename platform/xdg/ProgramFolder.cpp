#include "platform/xdg/ProgramFolder.h"

#include "platform/xdg/DataHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace kvf::platform {

QString ProgramFolderFor(const QString& programDir, const QString& dataHome)
{
    if (!programDir.isEmpty() && ::access(QFile::encodeName(programDir).constData(), W_OK) == 0) {
        return QDir::cleanPath(programDir) + u'/';
    }
    const QString fallback = QDir::cleanPath(dataHome) + QStringLiteral("/vantrel-kvf");
    QDir().mkpath(fallback);
    return fallback + u'/';
}

QString ProgramFolder()
{
    return ProgramFolderFor(QCoreApplication::applicationDirPath(), DataHome());
}

} // namespace kvf::platform
