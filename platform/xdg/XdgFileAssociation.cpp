#include "platform/xdg/XdgFileAssociation.h"

#include "platform/xdg/DataHome.h"
#include "platform/xdg/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

// Resources of a static library must be registered by name, outside any namespace.
static void InitPlatformResources()
{
    Q_INIT_RESOURCE(platform);
}

namespace kvf::platform {

namespace {

QString MimePackage()
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="%1">
    <comment>KVF File</comment>
    <icon name="%2"/>
    <glob pattern="*.kvf"/>
    <glob pattern="*.KVF"/>
  </mime-type>
</mime-info>
)")
        .arg(QLatin1String(XdgFileAssociation::kMimeType), QLatin1String(XdgFileAssociation::kBaseName));
}

QString DesktopEntry(const QString& programPath)
{
    // NoDisplay: the entry exists to open vault files; started from a menu it would get /r without a file.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.0\n"
                          "Name=Vantrel Password Storage\n"
                          "Comment=KVF File\n"
                          "Exec=%1\n"
                          "Icon=%2\n"
                          "MimeType=%3;\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n")
        .arg(DesktopEntryExec(programPath), QLatin1String(XdgFileAssociation::kBaseName),
             QLatin1String(XdgFileAssociation::kMimeType));
}

// Writes through a temporary file and a rename, so a crash leaves the old file or the new one, never half
// of one. Returns whether the content changed; any failure counts as unchanged.
bool WriteAtomically(const QString& path, const QByteArray& content)
{
    QFile existing(path);
    const bool unchanged = existing.open(QIODevice::ReadOnly) && existing.readAll() == content;
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        return false;
    }
    return !unchanged;
}

void StartDetached(const QString& tool, const QString& folder)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty() || !QFileInfo(folder).isDir()) {
        return;
    }
    QProcess process;
    process.setProgram(exe);
    process.setArguments({folder});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
}

} // namespace

QString DesktopEntryExec(const QString& programPath)
{
    // Reserved characters force quoting; inside quotes ", `, $ and \ take a backslash. The value is a
    // string too, so every backslash is doubled once more, and a literal % is written %%.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg;
    for (QChar c : programPath) {
        arg += c == u'%' ? QStringLiteral("%%") : QString(c);
    }
    const bool quote = std::any_of(arg.begin(), arg.end(), [](QChar c) { return reserved.contains(c); });
    if (quote) {
        QString quoted = QStringLiteral("\"");
        for (QChar c : arg) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
                quoted += u'\\';
            }
            quoted += c;
        }
        arg = quoted + u'"';
    }
    QString value;
    for (QChar c : arg) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value + QStringLiteral(" /r %f");
}

XdgFileAssociation::XdgFileAssociation(QString dataHome, bool runUpdaters)
    : m_dataHome(dataHome.isEmpty() ? DataHome() : std::move(dataHome)), m_runUpdaters(runUpdaters)
{
}

QString XdgFileAssociation::MimePackagePath() const
{
    return m_dataHome + QStringLiteral("/mime/packages/") + QLatin1String(kBaseName) + QStringLiteral(".xml");
}

QString XdgFileAssociation::DesktopEntryPath() const
{
    return m_dataHome + QStringLiteral("/applications/") + QLatin1String(kBaseName) + QStringLiteral(".desktop");
}

QString XdgFileAssociation::IconPath() const
{
    return m_dataHome + QStringLiteral("/icons/hicolor/scalable/apps/") + QLatin1String(kBaseName) +
           QStringLiteral(".svg");
}

void XdgFileAssociation::Write(const QString& programPath)
{
    if (IsInstalled(QFileInfo(programPath).absolutePath())) {
        return;
    }
    InitPlatformResources();
    QByteArray icon;
    if (QFile resource(QStringLiteral(":/platform/vantrel-kvf.svg")); resource.open(QIODevice::ReadOnly)) {
        icon = resource.readAll();
    }
    if (!icon.isEmpty()) {
        WriteAtomically(IconPath(), icon);
    }
    const bool mimeChanged = WriteAtomically(MimePackagePath(), MimePackage().toUtf8());
    const bool entryChanged = WriteAtomically(DesktopEntryPath(), DesktopEntry(programPath).toUtf8());
    if (!m_runUpdaters) {
        return;
    }
    // The caches are rebuilt only when they are stale: these tools take far longer than the writes.
    if (mimeChanged || !QFile::exists(m_dataHome + QStringLiteral("/mime/mime.cache"))) {
        StartDetached(QStringLiteral("update-mime-database"), m_dataHome + QStringLiteral("/mime"));
    }
    if (entryChanged || !QFile::exists(m_dataHome + QStringLiteral("/applications/mimeinfo.cache"))) {
        StartDetached(QStringLiteral("update-desktop-database"), m_dataHome + QStringLiteral("/applications"));
    }
}

} // namespace kvf::platform
