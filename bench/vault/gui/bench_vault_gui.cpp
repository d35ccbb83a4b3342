// File > Load of a 100 000-account vault in the GUI (offscreen), from the key prompt's OK to the
// filled lists, against the work of kvf-cli export on the same vault (read, decrypt, parse, JSON).
// Prints the medians and "ratio gui_load_vs_cli_export VALUE"; the goal is a ratio under 2.

#include "cli/RecordsJson.h"
#include "platform/FileDialogs.h"
#include "platform/Prompter.h"
#include "vault/VaultFile.h"
#include "vault/gui/VaultCommands.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAccounts = 100000;
constexpr int kRuns = 5;
const char* const kKey = "bench key \xE9t\xE9";

// Answers OK at once and notes the moment, where the user's wait starts.
class InstantPrompter : public kvf::platform::Prompter
{
public:
    QString key;
    Clock::time_point answeredAt;
    bool PromptForText(const QString&, const QString&, QString& value, bool) override
    {
        value = key;
        answeredAt = Clock::now();
        return true;
    }
};

// No status line, reminders or virtual keyboard in the benchmark window.
class SilentHost : public kvf::gui::CommandHost
{
public:
    void SetStatus(const QString&) override {}
    void ShowPopup(const QString&, const QString&) override {}
    void ShowDueNotes() override {}
    QString KeyboardEntryText() const override { return {}; }
};

// A Load shows no message and asks nothing.
class NoMessages : public kvf::platform::MessageBoxes
{
public:
    void Show(const QString&, const QString&, kvf::platform::MessageIcon) override {}
    kvf::platform::Answer Ask(const QString&, const QString&, bool) override { return kvf::platform::Answer::No; }
    bool AskChoice(const QString&, const QString&, const QString&, const QString&) override { return false; }
};

class FixedDialogs : public kvf::platform::FileDialogs
{
public:
    QString path;
    std::optional<QString> OpenFile(const QString&) override { return path; }
    std::optional<QString> SaveFile(const QString&) override { return path; }
};

kvf::vault::Records MakeRecords()
{
    kvf::vault::Records records;
    static const char* const kTypes[] = {"Email", "Bank", "Forum", "Shop", "Work VPN", "Caf\xE9"};
    records.accounts.reserve(kAccounts);
    for (int i = 0; i < kAccounts; ++i) {
        records.accounts.push_back({kTypes[i % 6], "user" + std::to_string(i) + "@example.org",
                                    "P4ss-" + std::to_string(i * 7919) + "-w\xF6rd!"});
    }
    for (int i = 0; i < 1000; ++i) {
        records.bookmarks.push_back({"https://site" + std::to_string(i) + ".example.org/login", "Misc"});
        records.notes.push_back({"Renew certificate " + std::to_string(i), "01/02/2027"});
    }
    return records;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The same work kvf-cli export does after reading its key, in this process.
double CliExportInProcess(const std::string& path)
{
    std::FILE* sink = std::fopen("/dev/null", "wb");
    const auto start = Clock::now();
    const auto parsed = kvf::vault::LoadVault(path, std::string_view(kKey));
    auto json = kvf::cli::RecordsToJson(parsed.records);
    json += '\n';
    std::fwrite(json.data(), 1, json.size(), sink);
    std::fflush(sink);
    const auto end = Clock::now();
    std::fclose(sink);
    if (!parsed.markerFound) {
        std::fprintf(stderr, "export found no vault\n");
    }
    return Ms(end - start);
}

#ifdef KVF_CLI_PATH
// The real binary, process start included; the key goes in on standard input as UTF-8.
std::optional<double> CliExportBinary(const QString& path)
{
    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    const auto start = Clock::now();
    cli.start(QStringLiteral(KVF_CLI_PATH), {QStringLiteral("--key-stdin"), QStringLiteral("export"), path});
    if (!cli.waitForStarted()) {
        return std::nullopt;
    }
    cli.write(QString::fromLatin1(kKey).toUtf8() + '\n');
    cli.closeWriteChannel();
    cli.waitForFinished(-1);
    const auto end = Clock::now();
    if (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        return std::nullopt;
    }
    return Ms(end - start);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("bench.KVF")).toStdString();
    kvf::vault::SaveVault(path, MakeRecords(), kKey);

    // The three lists in a shown window, as on the main window.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* accounts = new QTreeWidget;
    auto* bookmarks = new QTreeWidget;
    auto* notes = new QTreeWidget;
    accounts->setColumnCount(3);
    bookmarks->setColumnCount(2);
    notes->setColumnCount(2);
    for (QTreeWidget* list : {accounts, bookmarks, notes}) {
        layout->addWidget(list);
    }
    window.resize(480, 640);
    window.show();
    QApplication::processEvents();

    InstantPrompter prompter;
    prompter.key = QString::fromLatin1(kKey);
    FixedDialogs dialogs;
    dialogs.path = QString::fromStdString(path);
    kvf::vault::RecordLists lists(accounts, bookmarks, notes);
    kvf::vault::SharedState state;
    SilentHost host;
    NoMessages messages;
    kvf::vault::VaultCommands commands(lists, state, host, prompter, dialogs, messages);

    std::vector<double> fromOk, wholeCommand, reload, cliInProcess, cliBinary;
    for (int run = 0; run < kRuns; ++run) {
        for (QTreeWidget* list : {accounts, bookmarks, notes}) {
            list->clear();
        }
        QApplication::processEvents();
        const auto start = Clock::now();
        const auto outcome = commands.Load();
        QApplication::processEvents(); // the filled lists laid out and painted
        const auto end = Clock::now();
        if (outcome != kvf::vault::VaultCommands::LoadOutcome::Loaded || accounts->topLevelItemCount() != kAccounts) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        fromOk.push_back(Ms(end - prompter.answeredAt));
        wholeCommand.push_back(Ms(end - start));

        // A second load over full lists also pays for removing the old rows.
        const auto again = Clock::now();
        commands.Load();
        QApplication::processEvents();
        reload.push_back(Ms(Clock::now() - again));

        cliInProcess.push_back(CliExportInProcess(path));
#ifdef KVF_CLI_PATH
        if (const auto ms = CliExportBinary(QString::fromStdString(path))) {
            cliBinary.push_back(*ms);
        }
#endif
    }

    const double cli = Median(cliInProcess);
    std::printf("accounts %d, median of %d runs\n", kAccounts, kRuns);
    std::printf("gui_load_from_ok_ms %.1f\n", Median(fromOk));
    std::printf("gui_load_whole_command_ms %.1f\n", Median(wholeCommand));
    std::printf("gui_reload_over_full_lists_ms %.1f\n", Median(reload));
    std::printf("cli_export_in_process_ms %.1f\n", cli);
    if (!cliBinary.empty()) {
        std::printf("cli_export_binary_ms %.1f\n", Median(cliBinary));
        std::printf("ratio gui_load_vs_cli_binary %.2f\n", Median(fromOk) / Median(cliBinary));
    }
    // Against the in-process export: no process start in the yardstick, so the stricter figure.
    std::printf("ratio gui_load_vs_cli_export %.2f\n", Median(fromOk) / cli);
    return 0;
}
