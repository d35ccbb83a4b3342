// kvf-cli: scripting, backups and checks over vault files and the file container, sharing the
// program's own vault and container code.

#include "cli/Json.h"
#include "cli/KeyInput.h"
#include "cli/RecordsJson.h"
#include "core/Cp1252.h"
#include "core/NoDumps.h"
#include "core/PasswordGenerator.h"
#include "core/ReadFile.h"
#include "core/Secure.h"
#include "tools/FileContainer.h"
#include "vault/VaultFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef KVF_VERSION
#define KVF_VERSION "unknown"
#endif

namespace {

using namespace kvf;

// The process exit statuses documented in kUsageText.
enum Exit { kDone = 0, kError = 1, kUsage = 2, kInvalidKey = 3, kDamaged = 4 };

constexpr const char* kUsageText =
    "Usage: kvf-cli [--key-stdin] COMMAND ARGS\n"
    "\n"
    "Commands:\n"
    "  export [--no-key] VAULT   print the vault's records as JSON (UTF-8) on standard output\n"
    "  import JSON VAULT         write the records of a JSON file to VAULT (replaced atomically)\n"
    "  encrypt SRC DEST          encrypt the file SRC into DEST (the file container's format)\n"
    "  decrypt SRC DEST          decrypt the file SRC into DEST\n"
    "  generate [LENGTH]         print a random password of LENGTH characters (default 20, at most 4096):\n"
    "                            letters, digits and punctuation a vault can store, no space and no \"|\"\n"
    "\n"
    "Options:\n"
    "  --key-stdin   read the key as one line of standard input instead of from the terminal\n"
    "  --no-key      export a vault that was saved without a key (its lines are stored plain)\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "The key is UTF-8 text and is used as Windows-1252, as the program uses what is typed in its\n"
    "key prompt. It is never taken from the command line, and import and encrypt refuse an empty key.\n"
    "JSON: {\"accounts\":[{\"type\",\"username\",\"password\"}],\"bookmarks\":[{\"url\",\"category\"}],\n"
    "       \"notes\":[{\"text\",\"date\"}]}\n"
    "\n"
    "Exit status: 0 done, 1 error, 2 usage, 3 invalid key (no section marker after decryption),\n"
    "4 damaged (export wrote every record it could read and listed the lines that may be damaged on\n"
    "standard error).\n";

// The result of scanning the command line. Flags may stand before or after the command, since Run
// collects them all before acting.
struct Options
{
    bool help = false;
    bool version = false;
    bool keyStdin = false;
    bool noKey = false;
    std::vector<std::string> args; // the command and its operands
};

// Prints the problem followed by the full usage text on standard error and yields exit status 2.
int Usage(const std::string& problem)
{
    std::fprintf(stderr, "kvf-cli: %s\n\n%s", problem.c_str(), kUsageText);
    return kUsage;
}

// Prints one message on standard error and yields exit status 1.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "kvf-cli: %s\n", message.c_str());
    return kError;
}

using core::SecureString;

// The key in Windows-1252.
SecureString ReadKey(const Options& options, bool confirm)
{
    // Standard input gives a single line with no confirmation; the terminal asks twice when
    // confirm is set.
    const SecureString typed = options.keyStdin ? cli::ReadKeyLine(stdin) : cli::ReadKeyFromTerminal(confirm);
    return core::KeyToCp1252(typed);
}

int Export(const Options& options)
{
    std::optional<SecureString> key;
    if (!options.noKey) {
        key = ReadKey(options, false);
    }
    // With --no-key no key is read at all, and LoadVault receives nullopt to read the plain stored
    // lines.
    const auto result = vault::LoadVault(options.args[1], key ? std::optional(key->View()) : std::nullopt);
    // Without the section marker nothing is printed and the status is 3, so a wrong key never
    // produces partial JSON.
    if (!result.markerFound) {
        std::fprintf(stderr, "kvf-cli: Invalid Key\n");
        return kInvalidKey;
    }
    SecureString json = cli::RecordsToJson(result.records);
    json += '\n';
    // Both fwrite and fflush must succeed; errno then reports the failing call's cause.
    const bool written = std::fwrite(json.data(), 1, json.size(), stdout) == json.size() && std::fflush(stdout) == 0;
    if (!written) {
        return Fail(std::string("Cannot write the records: ") + std::strerror(errno));
    }
    // Damage is reported only after every readable record has been written, and it turns the exit
    // status into 4.
    if (result.Damaged()) {
        std::fprintf(stderr, "kvf-cli: The vault may be damaged. %s\n", vault::DamageText(result).c_str());
        return kDamaged;
    }
    return kDone;
}

// Encrypting under the empty key would look like protection and be none.
int RefuseEmptyKey()
{
    return Fail("The key is empty: an empty key protects nothing");
}

int Import(const Options& options)
{
    const std::string& jsonPath = options.args[1];
    vault::Records records;
    {
        const SecureString json = core::ReadFileBytes(jsonPath);
        try {
            records = cli::RecordsFromJson(json);
        } catch (const std::exception& e) {
            return Fail("Cannot import \"" + jsonPath + "\": " + e.what());
        }
    }
    // Asked twice on the terminal, since a mistyped key would lock the new vault.
    const SecureString key = ReadKey(options, true);
    if (key.empty()) {
        return RefuseEmptyKey();
    }
    // Runs only after the records and a non-empty key are both in hand, so a failed import leaves
    // VAULT untouched.
    vault::SaveVault(options.args[2], records, key);
    return kDone;
}

int Container(const Options& options, tools::ContainerDirection direction)
{
    // Only encrypt asks for confirmation and refuses an empty key; decrypt takes whatever key is
    // given.
    const SecureString key = ReadKey(options, direction == tools::ContainerDirection::Encrypt);
    if (key.empty() && direction == tools::ContainerDirection::Encrypt) {
        return RefuseEmptyKey();
    }
    tools::TransformFile(direction, options.args[1], options.args[2], key);
    return kDone;
}

int Generate(const Options& options)
{
    std::size_t length = core::kGeneratedPasswordLength;
    if (options.args.size() == 2) {
        const std::string& text = options.args[1];
        std::size_t parsed = 0;
        // Limiting the text to 5 digits keeps std::stoul from ever overflowing. For example,
        // "0020" gives 20, while "99999" parses but is refused as over 4096. "0" is refused too,
        // and "+5" fails the digit test.
        const bool digits =
            !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
        if (digits) {
            parsed = std::stoul(text);
        }
        if (!digits || parsed == 0 || parsed > core::kMaxGeneratedPasswordLength) {
            return Usage("LENGTH must be a whole number from 1 to 4096");
        }
        length = parsed;
    }
    SecureString password = core::GeneratePassword(length);
    password += '\n';
    if (std::fwrite(password.data(), 1, password.size(), stdout) != password.size() || std::fflush(stdout) != 0) {
        return Fail(std::string("Cannot write the password: ") + std::strerror(errno));
    }
    return kDone;
}

int Run(int argc, char** argv)
{
    Options options;
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" or an empty argument counts as an operand. After "--", every argument does.
        if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
            options.args.push_back(arg);
        } else if (arg == "--") {
            operandsOnly = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--key-stdin") {
            options.keyStdin = true;
        } else if (arg == "--no-key") {
            options.noKey = true;
        } else if (arg.rfind("--key=", 0) == 0 || arg == "--key" || arg == "-k") {
            return Usage("keys are never taken from the command line; use --key-stdin");
        } else {
            return Usage("unknown option " + arg);
        }
    }
    // Help and version are honoured only after the whole line has been scanned, so an unknown
    // option still ends in a usage error. Help wins over version and over any command.
    if (options.help) {
        std::fputs(kUsageText, stdout);
        return kDone;
    }
    if (options.version) {
        std::printf("kvf-cli %s\n", KVF_VERSION);
        return kDone;
    }
    if (options.args.empty()) {
        return Usage("no command given");
    }
    const std::string& command = options.args[0];
    const std::size_t operands = options.args.size() - 1;
    // Refused for every other command rather than silently ignored.
    if (options.noKey && command != "export") {
        return Usage("--no-key applies to export only");
    }
    if (command == "generate") {
        return operands <= 1 ? Generate(options) : Usage("generate takes at most a length");
    }
    if (command == "export") {
        return operands == 1 ? Export(options) : Usage("export takes one vault file");
    }
    if (command == "import") {
        return operands == 2 ? Import(options) : Usage("import takes a JSON file and a vault file");
    }
    if (command == "encrypt" || command == "decrypt") {
        if (operands != 2) {
            return Usage(command + " takes a source file and a destination file");
        }
        return Container(options, command == "encrypt" ? tools::ContainerDirection::Encrypt
                                                       : tools::ContainerDirection::Decrypt);
    }
    return Usage("unknown command " + command);
}

} // namespace

// Every escaping std::exception becomes a message on standard error and exit status 1. ForbidDumps
// runs first so that no key or record can appear in a core dump.
int main(int argc, char** argv)
{
    // Before any key or record is in memory.
    kvf::core::ForbidDumps();
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
