// A Qt line edit as a typing target for the Wayland tests (the Qt counterpart of gtk_entry.py).
//   kvf_qt_entry LOG [TITLE]
// After every change LOG holds exactly the text (UTF-8, replaced atomically); Enter appends the text and
// a newline to LOG.enter and empties the field. The window is titled TITLE ("qt-entry-target").
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSaveFile>

namespace {

void WriteAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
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
    QObject::connect(&edit, &QLineEdit::textChanged,
                     [&log](const QString& text) { WriteAtomically(log, text.toUtf8()); });
    QObject::connect(&edit, &QLineEdit::returnPressed, [&] {
        QFile enter(log + QStringLiteral(".enter"));
        if (enter.open(QIODevice::Append)) {
            enter.write(edit.text().toUtf8() + '\n');
        }
        edit.clear();
    });
    edit.show();
    return app.exec();
}
