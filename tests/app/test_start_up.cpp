/*
 * Tests the start-up decisions. ChooseStartMode maps a full command line, with the program name
 * first, to a mode and a vault path. TakesOverStart decides whether the instance holding the lock
 * takes another start. VaultIdentity gives one absolute name for a file however it is reached. The
 * stored caption and about texts must unscramble to readable text. The parameterised suite runs
 * every SwitchCase through one test body, which adds a fixed program path so that each case lists
 * only the user's arguments.
 */
#include "app/StartUp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvf::app::ChooseStartMode;
using kvf::app::StartMode;

// One command line and its expected choice. name also becomes the gtest parameter name through the
// lambda at the end of the instantiation, so it must be unique and consist of identifier
// characters.
struct SwitchCase
{
    const char* name;
    QStringList arguments; // without the program
    StartMode mode;
    QString vaultPath;
};

// Found by argument-dependent lookup, so a failing case prints its name and its joined arguments
// instead of raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.arguments.join(QLatin1Char(' ')).toStdString() << ")";
}

class StartModeTest : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(StartModeTest, ChoosesModeAndVaultPath)
{
    const SwitchCase& c = GetParam();
    // The program path is prepended because ChooseStartMode skips argument 0; without it, the
    // first user argument would be skipped instead.
    const auto choice = ChooseStartMode(QStringList{QStringLiteral("/opt/kvf/kvf")} + c.arguments);
    EXPECT_EQ(choice.mode, c.mode);
    EXPECT_EQ(choice.vaultPath, c.vaultPath);
}

// Only exact lowercase "/r", "-r", "/k" and "-k" count as switches, wherever they stand, and r
// wins over k. With a switch, the path is the second user argument, so {"a", "b", "-r"} gives "b".
// Without a switch, a single non-empty argument not starting with "-" opens that file.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, StartModeTest,
    ::testing::Values(SwitchCase{"none", {}, StartMode::Ordinary, {}},
                      SwitchCase{"slash_r", {"/r", "/home/a/v.KVF"}, StartMode::OpenVault, "/home/a/v.KVF"},
                      SwitchCase{"dash_r", {"-r", "v.KVF"}, StartMode::OpenVault, "v.KVF"},
                      SwitchCase{"upper_R_is_no_switch", {"/R", "v.KVF"}, StartMode::Ordinary, {}},
                      SwitchCase{"upper_K_is_no_switch", {"-K"}, StartMode::Ordinary, {}},
                      SwitchCase{"longer_argument_is_no_switch", {"/rr", "v.KVF"}, StartMode::Ordinary, {}},
                      SwitchCase{"bare_letter_is_no_switch", {"r", "v.KVF"}, StartMode::Ordinary, {}},
                      SwitchCase{"backslash_is_no_switch", {"\\r", "v.KVF"}, StartMode::Ordinary, {}},
                      // The vault path is argument 2 wherever the switch stands, even when that is the switch itself.
                      SwitchCase{"switch_second", {"v.KVF", "/r"}, StartMode::OpenVault, "/r"},
                      SwitchCase{"switch_third", {"a", "b", "-r"}, StartMode::OpenVault, "b"},
                      SwitchCase{"r_without_path", {"/r"}, StartMode::OpenVault, {}},
                      SwitchCase{"k", {"/k"}, StartMode::Switcher, {}},
                      SwitchCase{"dash_k_after_file", {"x", "-k"}, StartMode::Switcher, "-k"},
                      SwitchCase{"r_wins_over_k", {"/k", "/r", "v.KVF"}, StartMode::OpenVault, "/r"},
                      SwitchCase{"r_wins_when_last", {"-k", "v.KVF", "-r"}, StartMode::OpenVault, "v.KVF"},
                      // The installed desktop entry passes the file alone.
                      SwitchCase{"file_alone", {"/home/a/v.KVF"}, StartMode::OpenVault, "/home/a/v.KVF"},
                      SwitchCase{"relative_file_alone", {"v.kvf"}, StartMode::OpenVault, "v.kvf"},
                      SwitchCase{"empty_argument", {""}, StartMode::Ordinary, {}},
                      SwitchCase{"unknown_option_alone", {"--help"}, StartMode::Ordinary, {}},
                      SwitchCase{"two_files", {"a.KVF", "b.KVF"}, StartMode::Ordinary, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A holder takes a start that names no vault, or that names the vault it already has. Examples:
// own "/v.KVF" with requested "/w.KVF" gives false; own "" with requested "/v.KVF" also gives
// false.
TEST(StartUpTest, TheLockHolderTakesOrdinaryStartsAndStartsOnItsOwnVault)
{
    const struct
    {
        const char* own;
        const char* requested;
        bool taken;
    } cases[] = {
        {"", "", true},
        {"", "/v.KVF", false},
        {"/v.KVF", "", true},
        {"/v.KVF", "/v.KVF", true},
        {"/v.KVF", "/w.KVF", false},
    };
    for (const auto& c : cases) {
        // Streaming both paths names the failing row, since the loop gives no parameter name.
        EXPECT_EQ(kvf::app::TakesOverStart(QString::fromLatin1(c.own), QString::fromLatin1(c.requested)), c.taken)
            << c.own << " / " << c.requested;
    }
}

TEST(StartUpTest, VaultIdentityNamesTheFileHoweverItIsReached)
{
    QTemporaryDir dir;
    // Opening the file for writing creates it empty; only its existence matters here.
    ASSERT_TRUE(QFile(dir.filePath(QStringLiteral("v.KVF"))).open(QIODevice::WriteOnly));
    // link.KVF is a symbolic link to v.KVF, so equal identities show that links and "./" segments
    // are resolved to the same name.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("v.KVF")), dir.filePath(QStringLiteral("link.KVF"))));
    const QString identity = kvf::app::VaultIdentity(dir.filePath(QStringLiteral("v.KVF")));
    EXPECT_EQ(kvf::app::VaultIdentity(dir.filePath(QStringLiteral("link.KVF"))), identity);
    EXPECT_EQ(kvf::app::VaultIdentity(dir.filePath(QStringLiteral("./v.KVF"))), identity);
    // A relative name of a file that does not exist still yields an absolute path, so the identity
    // does not need the file to exist.
    EXPECT_TRUE(QDir::isAbsolutePath(kvf::app::VaultIdentity(QStringLiteral("missing.KVF"))));
}

TEST(StartUpTest, ProgramNameIsNotTestedAsSwitch)
{
    // The lone "/r" is argument 0, the program, so it is never read as a switch; an empty list
    // must not fail either.
    EXPECT_EQ(ChooseStartMode({QStringLiteral("/r")}).mode, StartMode::Ordinary);
    EXPECT_EQ(ChooseStartMode({}).mode, StartMode::Ordinary);
}

TEST(StartUpTest, UnscrambleReversesThenXors)
{
    // "Key" stored scrambled: each byte XORed with the key, order reversed.
    const std::string plain = "Key!";
    std::vector<unsigned char> stored;
    // Builds the stored form by walking plain from its end and XORing each byte, so UnscrambleText
    // must reverse and XOR; four bytes in give four bytes out.
    for (auto it = plain.rbegin(); it != plain.rend(); ++it) {
        stored.push_back(static_cast<unsigned char>(*it) ^ kvf::app::kScrambleKey);
    }
    EXPECT_EQ(kvf::app::UnscrambleText(stored), plain);
    // Empty input gives the empty string.
    EXPECT_EQ(kvf::app::UnscrambleText({}), "");
}

TEST(StartUpTest, StoredTextsUnscrambleToReadableText)
{
    // The version is the project's, the one kvf-cli --version shows.
    EXPECT_EQ(kvf::app::StartCaption(), QStringLiteral("KVF v" KVF_VERSION " - Vantrel Password Storage"));
    const QString about = kvf::app::AboutText();
    EXPECT_TRUE(about.startsWith(QStringLiteral("Vantrel Password Storage v" KVF_VERSION "\n"))) << about.toStdString();
    EXPECT_TRUE(about.endsWith(QStringLiteral("www.vantrelhollow.example"))) << about.toStdString();
}

} // namespace
