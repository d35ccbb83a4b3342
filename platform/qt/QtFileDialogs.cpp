#include "platform/qt/QtFileDialogs.h"

#include <QFileDialog>
#include <QSettings>
#include <QStringList>

namespace kvf::platform {

namespace {

// The program's dialogs name their filters as "Description|*.a;*.b" pairs; Qt wants
// "Description (*.a *.b)" joined by ";;". A filter without '|' is taken as Qt's own.
QString QtFilter(const QString& filter)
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

std::optional<QString> UnlessEmpty(const QString& path)
{
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

} // namespace

QtFileDialogs::QtFileDialogs()
{
    // The program reads and writes no settings of its own; user-scope settings (only the dialogs' history)
    // go to a folder that can never be made, so they are neither read nor written.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
}

std::optional<QString> QtFileDialogs::OpenFile(const QString& filter)
{
    return UnlessEmpty(QFileDialog::getOpenFileName(nullptr, QString(), QString(), QtFilter(filter)));
}

std::optional<QString> QtFileDialogs::SaveFile(const QString& filter)
{
    // The caller adds the extension, then asks itself before replacing a file: only it knows the final name.
    return UnlessEmpty(QFileDialog::getSaveFileName(nullptr, QString(), QString(), QtFilter(filter), nullptr,
                                                    QFileDialog::DontConfirmOverwrite));
}

} // namespace kvf::platform
