// XTest keystrokes on a real X server, received by a real X client (kvf_keysink) on two layouts.
#include "platform/x11/XTestKeystrokes.h"
#include "x11_session.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

#include <X11/Xlib.h> // last: its macros clash with other headers

using kvf::platform::XTestKeystrokes;

namespace {

constexpr int kVkEnter = 13;
constexpr int kVkEscape = 27;
constexpr int kVkShift = 16;

// Every printable character of Windows-1252 from 32 to 255 (code points, not bytes).
std::u32string PrintableWindows1252()
{
    const QByteArray high = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ").toUtf8();
    std::u32string text;
    for (char32_t c = 32; c < 127; ++c) {
        text.push_back(c);
    }
    for (char32_t c : QString::fromUtf8(high).toStdU32String()) {
        text.push_back(c);
    }
    for (char32_t c = 0xA0; c <= 0xFF; ++c) {
        text.push_back(c);
    }
    return text;
}

// The keyboard mapping and the keys held down, to see that typing leaves both as they were.
struct KeyboardSnapshot
{
    std::vector<unsigned long> mapping;
    std::vector<int> held;
    bool operator==(const KeyboardSnapshot&) const = default;
};

KeyboardSnapshot Snapshot()
{
    KeyboardSnapshot snapshot;
    Display* display = XOpenDisplay(nullptr);
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    int per = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &per);
    snapshot.mapping.assign(map, map + (maxCode - minCode + 1) * per);
    XFree(map);
    char keys[32];
    XQueryKeymap(display, keys);
    for (int code = 0; code < 256; ++code) {
        if (keys[code / 8] & (1 << (code % 8))) {
            snapshot.held.push_back(code);
        }
    }
    XCloseDisplay(display);
    return snapshot;
}

// A running kvf_keysink with the keyboard focus.
class Sink
{
public:
    Sink()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KVF_KEYSINK), {m_dir.filePath(QStringLiteral("out")), QStringLiteral("30")});
        ready = m_process.waitForStarted(5000) && m_process.waitForReadyRead(10000) &&
                m_process.readAllStandardOutput().contains("ready");
    }
    ~Sink()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    // Ends the sink with Escape and returns what it received.
    QString Finish(XTestKeystrokes& keys)
    {
        keys.KeyEvent(kVkEscape, true, false);
        keys.KeyEvent(kVkEscape, false, false);
        keys.Flush();
        EXPECT_TRUE(m_process.waitForFinished(10000)) << "the sink did not see Escape";
        QFile file(m_dir.filePath(QStringLiteral("out")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }
    bool ready = false;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

class KeystrokesX11 : public ::testing::TestWithParam<const char*>
{
};

TEST_P(KeystrokesX11, EveryPrintableWindows1252CharacterArrivesExactly)
{
    kvf::test::KeyboardLayout layout(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(layout.ok) << "setxkbmap failed";
    const KeyboardSnapshot before = Snapshot();
    Sink sink;
    ASSERT_TRUE(sink.ready) << "kvf_keysink did not get the focus";

    XTestKeystrokes keys;
    ASSERT_TRUE(keys.Available());
    const std::u32string text = PrintableWindows1252();
    keys.Prepare(text);
    for (char32_t c : text) {
        keys.TypeCharacter(c, true);
    }
    keys.KeyEvent(kVkEnter, true, false);
    keys.KeyEvent(kVkEnter, false, false);
    keys.Flush();
    EXPECT_EQ(Snapshot(), before) << "the keyboard mapping or held keys changed";
    // Without the hint: keys are lent as the characters come.
    keys.TypeCharacter(U'x', true);
    keys.TypeCharacter(U'é', true);
    keys.TypeCharacter(U'€', true);
    keys.Flush();

    const QString expected = QString::fromStdU32String(text) + QStringLiteral("\nxé€");
    const QString received = sink.Finish(keys);
    EXPECT_EQ(received.toStdString(), expected.toStdString());
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeystrokesX11, ::testing::Values("us", "de"));

// On the US layout the text misses more characters (123) than the test server has spare keys (114), so keys
// are lent again and again: lent for the characters ahead, all arrive, and in time for the sink.
TEST(KeystrokesX11Spares, MoreMissingCharactersThanSpareKeys)
{
    kvf::test::KeyboardLayout layout(QStringLiteral("us"));
    ASSERT_TRUE(layout.ok);
    const KeyboardSnapshot before = Snapshot();
    Sink sink;
    ASSERT_TRUE(sink.ready);
    XTestKeystrokes keys;
    const std::u32string text = PrintableWindows1252() + PrintableWindows1252() + PrintableWindows1252();
    keys.Prepare(text);
    for (char32_t c : text) {
        keys.TypeCharacter(c, true);
    }
    keys.Flush();
    EXPECT_EQ(sink.Finish(keys).toStdString(), QString::fromStdU32String(text).toStdString());
    EXPECT_EQ(Snapshot(), before);
}

TEST(KeystrokesX11Shift, AddShiftFalseLeavesShiftToTheCaller)
{
    Sink sink;
    ASSERT_TRUE(sink.ready);
    XTestKeystrokes keys;
    keys.TypeCharacter(U'A', false); // no Shift added: the key of 'a'
    keys.KeyEvent(kVkShift, true, false);
    keys.TypeCharacter(U'b', false); // Shift held by the caller: 'B'
    keys.KeyEvent(kVkShift, false, false);
    keys.Flush();
    EXPECT_EQ(sink.Finish(keys).toStdString(), "aB");
}

// The keysyms toolkits turn into the character: GTK 3 gives nothing for the legacy XK_permille (0xad5).
TEST(KeysymForCharacter, NamesWhatToolkitsRead)
{
    const struct
    {
        char32_t character;
        unsigned long keysym;
    } cases[] = {
        {U'a', 0x61},      {U'ÿ', 0xFF},      {U'€', 0x20AC}, {U'Š', 0x1A9}, {U'Ÿ', 0x13BE},
        {U'‰', 0x1002030}, {U'•', 0x1002022}, {U'\u0081', 0}, {U'\x7F', 0},  {U'\t', 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kvf::platform::KeysymForCharacter(c.character), c.keysym) << static_cast<unsigned>(c.character);
    }
}

TEST(KeystrokesX11Untypable, AControlCharacterIsRefusedAndTypesNothing)
{
    Sink sink;
    ASSERT_TRUE(sink.ready);
    XTestKeystrokes keys;
    EXPECT_TRUE(keys.TypeCharacter(U'a', true));
    EXPECT_FALSE(keys.TypeCharacter(U'\u0081', true));
    EXPECT_FALSE(keys.TypeCharacter(U'\x7F', true));
    EXPECT_TRUE(keys.TypeCharacter(U'b', true));
    keys.Flush();
    EXPECT_EQ(sink.Finish(keys).toStdString(), "ab");
}

TEST(KeystrokesX11Unavailable, NoDisplayMeansUnavailableAndHarmless)
{
    XTestKeystrokes keys(":9999");
    EXPECT_FALSE(keys.Available());
    keys.TypeCharacter(U'a', true);
    keys.KeyEvent(kVkEnter, true, false);
    keys.Flush();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (!kvf::test::UseSessionDisplay()) {
        return 1;
    }
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
