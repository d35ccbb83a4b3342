#pragma once
// Helpers for tests on the X server of the end-to-end session (scripts/xvfb-session.sh).

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace kvf::test {

// Points DISPLAY at the session named by $KVF_XVFB_STATE; false (with a message) when there is none.
inline bool UseSessionDisplay()
{
    QFile state(qEnvironmentVariable("KVF_XVFB_STATE"));
    if (!state.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no X session: KVF_XVFB_STATE='%s' cannot be read\n", qPrintable(state.fileName()));
        return false;
    }
    for (const QByteArray& line : state.readAll().split('\n')) {
        if (line.startsWith("DISPLAY=")) {
            qputenv("DISPLAY", line.mid(8));
        }
    }
    return true;
}

// Sets a keyboard layout for the lifetime of the object and puts "us" back afterwards, so a layout never
// leaks into the next test.
class KeyboardLayout
{
public:
    explicit KeyboardLayout(const QString& layout) { ok = Set(layout); }
    ~KeyboardLayout() { Set(QStringLiteral("us")); }
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;
    bool ok = false;

private:
    static bool Set(const QString& layout)
    {
        return QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout}) == 0;
    }
};

} // namespace kvf::test
