#pragma once
// What the process decides before the main window runs: the start mode from the command line, and the
// texts the program keeps scrambled.

#include <QString>
#include <QStringList>

#include <span>
#include <string>

namespace kvf::app {

inline const QString kApplicationTitle = QStringLiteral("Vantrel Password Storage");
inline const QString kDesignCaption = QStringLiteral("Vantrel Pass Storage ~by Tobrekin~");
inline const QString kMakerAddress = QStringLiteral("http://www.vantrelhollow.example/");

enum class StartMode {
    Ordinary,
    OpenVault, // "/r FILE" or "FILE": the shell opens a vault file
    Switcher,  // "/k": the copy on the second desktop
};

// arguments[0] is the program. Every later argument is tested; a switch is exactly "-" or "/" and the
// letter (case-sensitive). On a match vaultPath := argument 2, whatever the switch's position.
bool FindSwitch(const QStringList& arguments, QChar letter, QString& vaultPath);

struct StartChoice
{
    StartMode mode = StartMode::Ordinary;
    QString vaultPath;
};
// r is tested first, k only when r is absent. Without either, a single argument that does not start
// with "-" is a vault to open, as with "/r".
StartChoice ChooseStartMode(const QStringList& arguments);

// The vault a start opens, as later starts compare it: its canonical path when it exists, else its absolute
// path.
QString VaultIdentity(const QString& path);
// Whether the copy holding the single-instance lock (opened on ownVault, empty for an ordinary copy) takes over
// a later start that was to open requested (empty for an ordinary start): every ordinary start, and a start on
// its own vault. Any other vault start runs beside it.
bool TakesOverStart(const QString& ownVault, const QString& requested);

inline constexpr unsigned char kScrambleKey = 0x6B;

// Reverses the bytes, then XORs each with kScrambleKey.
std::string UnscrambleText(std::span<const unsigned char> stored);

QString StartCaption();

// The manual: help.html in the program's folder, beside the program file or in the share folder of the
// installation (<prefix>/share/doc/kvf/), the first that exists; else the one in the program's folder.
QString ManualPath(const QString& programFolder);
QString AboutText();

} // namespace kvf::app
