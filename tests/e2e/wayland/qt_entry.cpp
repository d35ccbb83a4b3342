// A Qt line edit as a typing target for the Wayland tests (the Qt counterpart of gtk_entry.py).
//   kvf_qt_entry LOG [TITLE]
// Shortly after every change LOG holds exactly the text (UTF-8, replaced atomically); Enter appends the text and
// a newline to LOG.enter and empties the field. The window is titled TITLE ("qt-entry-target").
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

namespace {

void WriteAtomically(const QString& path, const QByteArray& bytes)
{
    // A rename without QSaveFile's fsync: the log changes with every key.
    const QString tmp = path + QStringLiteral(".tmp");
    QFile file(tmp);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qCritical("usage: kvf_qt_entry LOG [TITLE]");
        return 64;
    }
    const QString log = QString::fromLocal8Bit(argv[1]);
    WriteAtomically(log, {});
    QLineEdit edit;
    edit.setWindowTitle(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("qt-entry-target"));
    edit.resize(400, 40);
    // Written 10 ms after the last change, not at every key: the log must not slow the typing down.
    QTimer write;
    write.setSingleShot(true);
    write.setInterval(10);
    QObject::connect(&write, &QTimer::timeout, [&] { WriteAtomically(log, edit.text().toUtf8()); });
    QObject::connect(&edit, &QLineEdit::textChanged, &write, qOverload<>(&QTimer::start));
    QObject::connect(&edit, &QLineEdit::returnPressed, [&] {
        write.stop();
        QFile enter(log + QStringLiteral(".enter"));
        if (enter.open(QIODevice::Append)) {
            enter.write(edit.text().toUtf8() + '\n');
        }
        edit.clear();
        WriteAtomically(log, {});
    });
    edit.show();
    return app.exec();
}
