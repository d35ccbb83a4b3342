// Typing speed into a real X client: TypeText over XTest against `xdotool type --delay 0`, on the same
// 2000-character text in the same run, on a private Xvfb + openbox session. Reports characters per
// second from the start of typing until the client holds the whole text, and whether it arrived intact.
//   kvf_bench_typing [RUNS]
#include "guard/Keyboard.h"
#include "platform/x11/XTestKeystrokes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kLength = 2000;

// Every printable Windows-1252 character from 32 to 255 but "|", repeated to the length.
std::string Windows1252Text()
{
    std::vector<unsigned char> set;
    for (int c = 32; c <= 255; ++c) {
        const bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        if (c != 124 && c != 127 && !undefined) {
            set.push_back(static_cast<unsigned char>(c));
        }
    }
    std::string text;
    for (int i = 0; i < kLength; ++i) {
        text += static_cast<char>(set[static_cast<std::size_t>(i) % set.size()]);
    }
    return text;
}

std::string AsciiText()
{
    std::string text;
    for (int i = 0; i < kLength; ++i) {
        const char c = static_cast<char>(33 + (i * 7) % 94);
        text += c == '|' ? 'x' : c;
    }
    return text;
}

QString Utf8Of(const std::string& windows1252)
{
    QString out;
    const QByteArray high = QStringLiteral("€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ").toUtf8();
    const QString highChars = QString::fromUtf8(high);
    for (char c : windows1252) {
        const auto b = static_cast<unsigned char>(c);
        out += (b >= 0x80 && b < 0xA0) ? highChars[b - 0x80] : QChar(b);
    }
    return out;
}

struct Result
{
    double seconds = 0;
    bool intact = false;
    int received = 0;
    bool measured = false; // false: the client never got the focus, nothing was typed
};

// Runs `type` with a fresh sink holding the focus; measures until the sink holds `expected`.
Result Measure(const QString& sink, const QString& expected, const std::function<void()>& type)
{
    Result result;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    QProcess process;
    process.start(sink, {out, QStringLiteral("120")});
    // After xdotool's keymap changes the window manager may need a while to map the next window.
    if (!process.waitForStarted(5000) || !process.waitForReadyRead(90000)) {
        std::fprintf(stderr, "the sink got no focus; run left out\n");
        return result;
    }
    result.measured = true;
    QElapsedTimer timer;
    timer.start();
    type();
    QString last;
    qint64 lastChange = timer.elapsed();
    while (timer.elapsed() < 120000) {
        QFile file(out);
        QString now;
        if (file.open(QIODevice::ReadOnly)) {
            now = QString::fromUtf8(file.readAll());
        }
        if (now == expected) {
            result.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            result.intact = true;
            result.received = static_cast<int>(now.size());
            break;
        }
        if (now != last) {
            last = now;
            lastChange = timer.elapsed();
        } else if (timer.elapsed() - lastChange > 3000) {
            // Settled short of or beside the text: time until the last character came.
            result.seconds = static_cast<double>(lastChange) / 1e3;
            result.received = static_cast<int>(now.size());
            break;
        }
        QThread::msleep(2);
    }
    process.kill();
    process.waitForFinished(2000);
    return result;
}

void Report(const char* name, const Result& r, int length)
{
    std::printf("  %-28s %9.0f chars/s  %6.3f s  %s (%d of %d characters)\n", name,
                r.seconds > 0 ? length / r.seconds : 0.0, r.seconds, r.intact ? "intact" : "NOT intact", r.received,
                length);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir work;
    const QString state = work.filePath(QStringLiteral("xvfb.state"));
    if (QProcess::execute(QStringLiteral(KVF_XVFB_SESSION), {QStringLiteral("start"), state}) != 0) {
        std::fprintf(stderr, "cannot start the X session\n");
        return 1;
    }
    QFile stateFile(state);
    if (stateFile.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : stateFile.readAll().split('\n')) {
            if (line.startsWith("DISPLAY=")) {
                qputenv("DISPLAY", line.mid(8));
            }
        }
    }
    kvf::platform::XTestKeystrokes keys;
    if (!keys.Available()) {
        std::fprintf(stderr, "no XTest on the session's display\n");
        QProcess::execute(QStringLiteral(KVF_XVFB_SESSION), {QStringLiteral("stop"), state});
        return 1;
    }
    const QString sink = QStringLiteral(KVF_KEYSINK);
    const struct
    {
        const char* name;
        std::string text;
    } texts[] = {{"ASCII", AsciiText()}, {"Windows-1252 32..255 but |", Windows1252Text()}};
    std::printf("typing %d characters into an X client (median of %d runs)\n", kLength, runs);
    for (const auto& t : texts) {
        const QString expected = Utf8Of(t.text);
        std::vector<Result> ours;
        std::vector<Result> theirs;
        ours.reserve(static_cast<std::size_t>(runs));
        theirs.reserve(static_cast<std::size_t>(runs));
        // Ours first: xdotool changes the keymap for every character it lacks, which keeps the window manager
        // busy for a while afterwards.
        for (int i = 0; i < runs; ++i) {
            ours.push_back(Measure(sink, expected, [&] { kvf::guard::TypeText(keys, t.text); }));
        }
        for (int i = 0; i < runs; ++i) {
            theirs.push_back(Measure(sink, expected, [&] {
                QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                              QStringLiteral("0"), QStringLiteral("--"), expected});
            }));
        }
        const auto measuredOnly = [](std::vector<Result> v) {
            std::erase_if(v, [](const Result& r) { return !r.measured; });
            return v.empty() ? std::vector<Result>{Result{}} : v;
        };
        ours = measuredOnly(ours);
        theirs = measuredOnly(theirs);
        const auto median = [](std::vector<Result> v) {
            std::sort(v.begin(), v.end(), [](const Result& a, const Result& b) { return a.seconds < b.seconds; });
            return v[v.size() / 2];
        };
        const Result a = median(ours);
        const Result b = median(theirs);
        std::printf("%s:\n", t.name);
        Report("TypeText (XTest)", a, kLength);
        Report("xdotool type --delay 0", b, kLength);
        const bool allIntact = std::all_of(ours.begin(), ours.end(), [](const Result& r) { return r.intact; });
        const bool xdotoolIntact = std::all_of(theirs.begin(), theirs.end(), [](const Result& r) { return r.intact; });
        std::printf("  ratio %.2f; TypeText intact in all %zu runs: %s; xdotool intact in all %zu runs: %s\n",
                    a.seconds > 0 && b.seconds > 0 ? b.seconds / a.seconds : 0.0, ours.size(), allIntact ? "yes" : "no",
                    theirs.size(), xdotoolIntact ? "yes" : "no");
    }
    QProcess::execute(QStringLiteral(KVF_XVFB_SESSION), {QStringLiteral("stop"), state});
    return 0;
}
