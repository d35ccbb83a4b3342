#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace kvf::platform {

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

} // namespace kvf::platform
