/*
 * Resolves the per-user data folder, defaulting to ~/.local/share.
 */
#include "platform/xdg/DataHome.h"

#include <QDir>

namespace kvf::platform {

QString DataHome()
{
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value such as "data" falls back to the default.
    if (!env.isEmpty() && QDir::isAbsolutePath(env)) {
        return QDir::cleanPath(env);
    }
    return QDir::homePath() + QStringLiteral("/.local/share");
}

} // namespace kvf::platform
