#include "platform/qt/QtShell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace kvf::platform {

bool QtShell::Open(const QString& target)
{
    if (target.isEmpty()) {
        return false;
    }
    const QUrl url(target);
    // Anything that is not a URL with a scheme is a local path (absolute, or relative to the current folder).
    if (url.isValid() && url.scheme().size() > 1) {
        return QDesktopServices::openUrl(url);
    }
    const QFileInfo file(target);
    // The opener would only report the missing file somewhere the user may never look.
    return file.exists() && QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace kvf::platform
