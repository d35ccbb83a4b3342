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
        QMessageBox::critical(nullptr, kApplicationTitle, QString::fromUtf8(error.what()));
    }
    return false;
}

} // namespace kvf::app
