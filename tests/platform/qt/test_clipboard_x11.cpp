// The clipboard service on a real X server, read and written by another X client (xclip).
#include "platform/qt/QtClipboard.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

using kvf::platform::QtClipboard;

namespace {

// Runs xclip to the end while this process keeps serving its own selections.
QString Xclip(const QStringList& args, const QByteArray& input = {})
{
    // The wait below spins the event loop instead of blocking, so this process can still answer
    // xclip's requests for the clipboard it owns; a blocking waitForFinished() would leave `xclip
    // -o` waiting on this very process.
    QProcess process;
    process.start(QStringLiteral("xclip"), args);
    if (!process.waitForStarted(5000)) {
        ADD_FAILURE() << "xclip did not start (is it installed?)";
        return {};
    }
    process.write(input);
    // Closing stdin gives xclip the end of its input; `-i` reads until then, and with an empty
    // `input` this only ends the stream.
    process.closeWriteChannel();
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 5000)) {
        // A hung xclip is killed and reaped, and whatever it printed is still returned, so the
        // test fails on its comparison as well as on the recorded failure.
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "xclip " << args.join(u' ').toStdString() << " hung";
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString ClipboardAs(const QString& target)
{
    // `-t` asks the owner for one target; "TARGETS" returns the list of targets it offers.
    return Xclip({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"), QStringLiteral("-t"),
                  target});
}

TEST(ClipboardX11, OtherProgramsReadTheTextAndTheSecretHint)
{
    const struct
    {
        QString text;
        bool secret;
    } cases[] = {
        {QStringLiteral("hunter2"), true},
        {QStringLiteral(" "), false},
        {QStringLiteral("Pässwörd €"), true},
    };
    QtClipboard clipboard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each SetText replaces the last one: the " " case follows a secret one, so it also checks
        // that the hint target is dropped again.
        clipboard.SetText(c.text, c.secret);
        EXPECT_EQ(ClipboardAs(QStringLiteral("UTF8_STRING")), c.text);
        const QString targets = ClipboardAs(QStringLiteral("TARGETS"));
        EXPECT_EQ(targets.contains(QStringLiteral("x-kde-passwordManagerHint")), c.secret) << targets.toStdString();
        if (c.secret) {
            EXPECT_EQ(ClipboardAs(QStringLiteral("x-kde-passwordManagerHint")), QStringLiteral("secret"));
        }
        // The service reads back its own text unchanged, including the non-ASCII characters and
        // the lone space.
        EXPECT_EQ(clipboard.Text(), c.text);
    }
}

TEST(ClipboardX11, LeavesThePrimarySelectionAlone)
{
    Xclip({QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i")}, "selected words");
    // The clipboard selection is taken, while the primary selection still belongs to the xclip
    // call above.
    QtClipboard{}.SetText(QStringLiteral("password"), true);
    EXPECT_EQ(Xclip({QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")}),
              QStringLiteral("selected words"));
}

TEST(ClipboardX11, ReadsWhatAnotherProgramPutThere)
{
    Xclip({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")}, "from xclip");
    // Polled for up to 2 s with a fresh QtClipboard on each try, as the change of owner may not
    // have reached this process when xclip returns.
    EXPECT_TRUE(QTest::qWaitFor([] { return QtClipboard{}.Text() == QStringLiteral("from xclip"); }, 2000))
        << "read: " << QtClipboard{}.Text().toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs neither a display nor a QApplication, so it returns before either is
    // looked for.
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS(); // test discovery at build time has no display
    }
    // The display of the test session (scripts/xvfb-session.sh).
    QFile state(qEnvironmentVariable("KVF_XVFB_STATE"));
    if (!state.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no X session: KVF_XVFB_STATE='%s' cannot be read\n", qPrintable(state.fileName()));
        return 1;
    }
    // The state file holds KEY=VALUE lines; only DISPLAY is taken, with mid(8) skipping the 8
    // characters of "DISPLAY=". Without such a line the inherited DISPLAY stays.
    for (const QByteArray& line : state.readAll().split('\n')) {
        if (line.startsWith("DISPLAY=")) {
            qputenv("DISPLAY", line.mid(8));
        }
    }
    // Forces the X platform plugin, so the clipboard is the X server's and xclip sees it.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Created only after DISPLAY and QT_QPA_PLATFORM are set, as the platform plugin reads them
    // when the application starts.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
