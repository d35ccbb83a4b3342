#pragma once
// The application object: its title and font, and the last line of defence for errors in handlers.

#include <QApplication>

namespace kvf::app {

class KvfApplication : public QApplication
{
    Q_OBJECT
public:
    KvfApplication(int& argc, char** argv);

    // An error that escapes an event handler is shown in the error box; the program runs on.
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace kvf::app
