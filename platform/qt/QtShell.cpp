#include "platform/qt/QtShell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace kvf::platform {

void QtShell::Open(const QString& target)
{
    if (target.isEmpty()) {
        return;
    }
    const QUrl url(target);
    // Anything that is not a URL with a scheme is a local path (absolute, or relative to the current folder).
    if (url.isValid() && url.scheme().size() > 1) {
        QDesktopServices::openUrl(url);
    } else {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
    }
}

} // namespace kvf::platform
