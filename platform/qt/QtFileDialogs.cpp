#include "platform/qt/QtFileDialogs.h"

#include <QFileDialog>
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

std::optional<QString> QtFileDialogs::OpenFile(const QString& filter)
{
    return UnlessEmpty(QFileDialog::getOpenFileName(nullptr, QString(), QString(), QtFilter(filter)));
}

std::optional<QString> QtFileDialogs::SaveFile(const QString& filter)
{
    // The caller adds the extension and overwrites without asking, as the vault format expects.
    return UnlessEmpty(QFileDialog::getSaveFileName(nullptr, QString(), QString(), QtFilter(filter), nullptr,
                                                    QFileDialog::DontConfirmOverwrite));
}

} // namespace kvf::platform
