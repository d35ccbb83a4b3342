#include "app/KvfApplication.h"

#include "app/StartUp.h"

#include <QFontDatabase>
#include <QMessageBox>

#include <exception>

namespace kvf::app {

KvfApplication::KvfApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The title names the application to the desktop (window class); a display name would instead be appended
    // to every window caption, and the captions are part of what the program shows.
    setApplicationName(kApplicationTitle);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    setFont(font);
}

bool KvfApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // Plain text: the message may quote a file name, which must show as it is, never as markup.
        QMessageBox box(QMessageBox::Critical, kApplicationTitle, QString::fromUtf8(error.what()), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    return false;
}

} // namespace kvf::app
