#include "platform/DesktopServices.h"

#include "platform/qt/QtEventPause.h"
#include "platform/qt/QtSystemTray.h"
#include "platform/x11/XTestKeystrokes.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <memory>
#include <thread>

#include <unistd.h>

namespace kvf::platform {

namespace {

// The program's dialogs name their filters as "Description|*.a;*.b" pairs; Qt wants
// "Description (*.a *.b)" joined by ";;". A filter without '|' is taken as Qt's own.
QString qtFilter(const QString& filter)
{
    if (!filter.contains(u'|')) {
        return filter;
    }
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<QString> unlessEmpty(const QString& path)
{
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

} // namespace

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

void QtClipboard::SetText(const QString& text, bool secret)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        return;
    }
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    if (secret) {
        // Clipboard managers (Klipper and others) keep text marked this way out of their history.
        data->setData(QLatin1String(kSecretHintFormat), QByteArrayLiteral("secret"));
    }
    clipboard->setMimeData(data.release(), QClipboard::Clipboard); // the clipboard takes ownership
}

QString QtClipboard::Text() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}

void QtMessageBoxes::Show(const QString& text, const QString& caption, MessageIcon icon)
{
    QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::None:
        qtIcon = QMessageBox::NoIcon;
        break;
    case MessageIcon::Information:
        qtIcon = QMessageBox::Information;
        break;
    case MessageIcon::Error:
        qtIcon = QMessageBox::Critical;
        break;
    case MessageIcon::Question:
        qtIcon = QMessageBox::Question;
        break;
    }
    QMessageBox box(qtIcon, caption, text, QMessageBox::Ok);
    // Messages carry file names and typed text; none of it is markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<QString> QtFileDialogs::OpenFile(const QString& filter)
{
    return unlessEmpty(QFileDialog::getOpenFileName(nullptr, QString(), QString(), qtFilter(filter)));
}

std::optional<QString> QtFileDialogs::SaveFile(const QString& filter)
{
    // The caller adds the extension and overwrites without asking, as the vault format expects.
    return unlessEmpty(QFileDialog::getSaveFileName(nullptr, QString(), QString(), qtFilter(filter), nullptr,
                                                    QFileDialog::DontConfirmOverwrite));
}

void ThreadSleeper::Sleep(std::chrono::milliseconds ms)
{
    std::this_thread::sleep_for(ms);
}

Services MakeDesktopServices()
{
    Services services;
    services.lock = std::make_unique<FlockSingleInstanceLock>();
    services.association = std::make_unique<XdgFileAssociation>();
    services.shell = std::make_unique<QtShell>();
    services.clipboard = std::make_unique<QtClipboard>();
    services.messages = std::make_unique<QtMessageBoxes>();
    services.fileDialogs = std::make_unique<QtFileDialogs>();
    services.sleeper = std::make_unique<ThreadSleeper>();
    services.keystrokes = std::make_unique<XTestKeystrokes>();
    services.eventPause = std::make_unique<QtEventPause>();
    services.systemTray = std::make_unique<QtSystemTray>();
    return services;
}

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
