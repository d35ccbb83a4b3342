// Puts text on the clipboard of a Wayland session through DataControlClipboard, as Copy does, then a blank
// as the expiry does, serving each from the event loop meanwhile.
//   kvf_wlclip TEXT HOLD_MS   (exit status 2: the compositor offers no data control)
#include "platform/wayland/DataControlClipboard.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        qCritical("usage: kvf_wlclip TEXT HOLD_MS");
        return 64;
    }
    auto clipboard = kvf::platform::DataControlClipboard::Connect();
    if (!clipboard) {
        qCritical("kvf_wlclip: no data control on this display");
        return 2;
    }
    const int hold = std::atoi(argv[2]);
    clipboard->SetText(QString::fromUtf8(argv[1]), true);
    QTimer::singleShot(hold, [&] { clipboard->SetText(QStringLiteral(" "), false); });
    QTimer::singleShot(2 * hold, &app, &QCoreApplication::quit);
    return app.exec();
}
