/*
 * Decides how the process starts and supplies two texts that the program holds only in scrambled
 * form. ChooseStartMode reads the command line through FindSwitch; VaultIdentity and
 * TakesOverStart give the path form and the rule by which a running copy decides whether a later
 * start is its own. Scramble encodes each literal at compile time by reversing its bytes and
 * XORing them with kScrambleKey. UnscrambleText undoes both steps at run time, and FromStored
 * turns the result into a QString. ManualPath picks the first help file present among three
 * places.
 */
#include "app/StartUp.h"

#include "core/Cp1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace kvf::app {
namespace {

// Scrambled while compiling, so the texts do not show up as plain strings in the program file. The
// version comes from the build (the project version).
template <std::size_t N> consteval std::array<unsigned char, N - 1> Scramble(const char (&plain)[N])
{
    std::array<unsigned char, N - 1> stored{};
    // Every byte except the terminating NUL is written from the end, so stored holds N - 1 bytes
    // in reverse order, each XORed with the key.
    for (std::size_t i = 0; i + 1 < N; ++i) {
        stored[N - 2 - i] = static_cast<unsigned char>(static_cast<unsigned char>(plain[i]) ^ kScrambleKey);
    }
    return stored;
}

constexpr auto kStoredCaption = Scramble("KVF v" KVF_VERSION " - Vantrel Password Storage");

constexpr auto kStoredAbout = Scramble("Vantrel Password Storage v" KVF_VERSION "\n"
                                       "by Tobrekin, Vantrel Hollow Duzu\n"
                                       "\n"
                                       "Accounts, bookmarks and notes in one vault file, each line encrypted with "
                                       "Blowfish under a key made from your key text by SHA-512.\n"
                                       "\n"
                                       "www.vantrelhollow.example");

QString FromStored(std::span<const unsigned char> stored)
{
    // core::Cp1252ToUtf8 yields UTF-8, which QString::fromStdString expects.
    return QString::fromStdString(core::Cp1252ToUtf8(UnscrambleText(stored)));
}

} // namespace

bool FindSwitch(const QStringList& arguments, QChar letter, QString& vaultPath)
{
    const QString dash = QStringLiteral("-") + letter;
    const QString slash = QStringLiteral("/") + letter;
    bool found = false;
    // Index 0, the program, is skipped. Example: "kvf /r a.kvf" matches at index 1 and sets
    // vaultPath to a.kvf; "kvf /r" alone still matches, with an empty path, because value(2) is
    // out of range.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == dash || arguments[i] == slash) {
            vaultPath = arguments.value(2);
            found = true;
        }
    }
    return found;
}

StartChoice ChooseStartMode(const QStringList& arguments)
{
    StartChoice choice;
    // FindSwitch writes the path only on a match, so a failed r test leaves it empty for the k
    // test.
    if (FindSwitch(arguments, u'r', choice.vaultPath)) {
        choice.mode = StartMode::OpenVault;
    } else if (FindSwitch(arguments, u'k', choice.vaultPath)) {
        choice.mode = StartMode::Switcher;
    } else if (arguments.size() == 2 && !arguments[1].isEmpty() && !arguments[1].startsWith(u'-')) {
        // "kvf FILE", as the installed desktop entry starts it ("Exec=kvf %f").
        choice = {StartMode::OpenVault, arguments[1]};
    }
    return choice;
}

QString VaultIdentity(const QString& path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    // canonicalFilePath resolves links and . or .. but is empty for a missing file, so the
    // absolute path is used then. Two links to one existing vault give the same identity.
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

bool TakesOverStart(const QString& ownVault, const QString& requested)
{
    // Example: own empty and requested empty takes over; own empty and requested a vault runs
    // beside it; own /v.kvf and requested /v.kvf takes over.
    return requested.isEmpty() || (!ownVault.isEmpty() && requested == ownVault);
}

std::string UnscrambleText(std::span<const unsigned char> stored)
{
    // The reverse iterators undo the reversal while copying, and XOR with the same key restores
    // each byte.
    std::string plain(stored.rbegin(), stored.rend());
    std::ranges::transform(plain, plain.begin(), [](char c) { return static_cast<char>(c ^ kScrambleKey); });
    return plain;
}

QString ManualPath(const QString& programFolder)
{
    const QString name = QStringLiteral("help.html");
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString candidates[] = {
        QDir(programFolder).filePath(name),
        programDir.filePath(name),
        programDir.filePath(QStringLiteral("../share/doc/kvf/") + name),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            // cleanPath folds the ../ of the third candidate. The fallback is returned without a
            // check and may not exist.
            return QDir::cleanPath(candidate);
        }
    }
    return candidates[0];
}

QString StartCaption()
{
    // The caption is unscrambled anew on each call.
    return FromStored(kStoredCaption);
}

QString AboutText()
{
    return FromStored(kStoredAbout);
}

} // namespace kvf::app
