// Encrypt of a large file from the Files tab against `kvf-cli encrypt` of the same file, in one run.
// The Files tab's commands run as in the program (list widget, key prompt answered, worker thread and
// status updates on Qt's offscreen platform); kvf-cli runs as its own process, key on standard input.
// Prints each round's wall times, their ratio, and how far this process's peak resident memory rose
// above its resident memory at the start of the Encrypt. Both outputs are checked to be equal.
//   kvf_bench_files_tab [MIB] [ROUNDS] [FOLDER]     (defaults: 1024, 2, the temp folder)
#include "platform/MessageBoxes.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "tools/gui/FileCommands.h"

#include <QApplication>
#include <QEventLoop>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so kvf-cli inherits this process's environment unchanged.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// The same key is typed into the Files tab's prompt and fed to kvf-cli, which is what lets the two
// outputs be compared byte for byte.
const char* const kKey = "bench key";

// Answers every text prompt with kKey and reports OK, whatever the title or text asked.
class FixedPrompter final : public kvf::platform::Prompter
{
public:
    bool PromptForText(const QString&, const QString&, QString& value, bool) override
    {
        value = QString::fromLatin1(kKey);
        return true;
    }
};

// Replaces an earlier run's output without asking anyone.
class YesMessages final : public kvf::platform::MessageBoxes
{
public:
    void Show(const QString&, const QString&, kvf::platform::MessageIcon) override {}
    kvf::platform::Answer Ask(const QString&, const QString&, bool) override { return kvf::platform::Answer::Yes; }
    bool AskChoice(const QString&, const QString&, const QString&, const QString&) override { return true; }
};

// Reports success for any open request without opening anything.
class NoShell final : public kvf::platform::Shell
{
public:
    bool Open(const QString&) override { return true; }
};

// Keeps only the last status text; RunFilesTab checks it after Encrypt to learn how the operation
// ended.
class StatusHost final : public kvf::gui::CommandHost
{
public:
    QString status;
    void SetStatus(const QString& text) override { status = text; }
    void ShowPopup(const QString&, const QString&) override {}
    void ShowDueNotes() override {}
    QString KeyboardEntryText() const override { return {}; }
};

// kB value of a line of /proc/self/status.
long StatusKb(const char* field)
{
    // Lines look like "VmRSS:    12345 kB"; strtol skips the spaces and stops at " kB". Returns -1
    // when the field is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
        }
    }
    return -1;
}

// Makes the peak (VmHWM) start again from the current resident size; false where the kernel refuses.
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 to clear_refs is the Linux request that resets the peak resident size; the flush
    // makes a refused write show in the stream state returned below.
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Writes mib blocks of 1 MiB. The fixed seed gives the same bytes on every call. Each block is
// filled 8 bytes at a time, which divides 1 MiB evenly, and a mib of 0 gives an empty file.
void WriteSource(const fs::path& path, std::uint64_t mib)
{
    std::vector<char> block(1 << 20);
    std::mt19937_64 random(42);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::uint64_t i = 0; i < mib; ++i) {
        for (std::size_t j = 0; j < block.size(); j += 8) {
            const std::uint64_t word = random();
            std::memcpy(block.data() + j, &word, 8);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

double RunCli(const fs::path& source, const fs::path& destination)
{
    // The child's standard input becomes the pipe's read end. The child closes its copy of the
    // write end, so it sees end of file once the parent closes its own.
    int keyPipe[2];
    if (::pipe(keyPipe) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, keyPipe[0], 0);
    posix_spawn_file_actions_addclose(&actions, keyPipe[1]);
    std::vector<std::string> args{KVF_CLI, "--key-stdin", "encrypt", source.string(), destination.string()};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // The clock starts before the spawn, so process start-up counts in the CLI's time.
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, KVF_CLI, &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn " KVF_CLI);
        std::exit(1);
    }
    ::close(keyPipe[0]);
    // The parent has already closed its read end. After writing the key line it closes the write
    // end, so kvf-cli reads the line and then end of file.
    const std::string line = std::string(kKey) + "\n";
    if (::write(keyPipe[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        std::perror("write");
    }
    ::close(keyPipe[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = Seconds(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    // Any kvf-cli failure ends the whole benchmark, since there would be no valid output to time
    // or compare.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kvf-cli encrypt failed\n");
        std::exit(1);
    }
    return seconds;
}

// One Files tab round: wall seconds and peak resident growth in kB.
struct TabRun
{
    double seconds;
    long peakGrowthKb;
};

// Builds a fresh list and command set each round, so no state carries between rounds, then makes
// the first top-level row current before Encrypt.
TabRun RunFilesTab(const fs::path& source, const fs::path& programFolder)
{
    QTreeWidget list;
    FixedPrompter prompter;
    NoShell shell;
    StatusHost host;
    YesMessages messages;
    kvf::tools::FileCommands commands(&list, host, prompter, shell, messages,
                                      QString::fromStdString(programFolder.string()));
    commands.Drop({QString::fromStdString(source.string())});
    list.setCurrentItem(list.topLevelItem(0));

    QEventLoop loop;
    // Connected before Encrypt starts, so an OperationEnded emitted from the worker cannot be
    // missed.
    QObject::connect(&commands, &kvf::tools::FileCommands::OperationEnded, &loop, &QEventLoop::quit);
    // The peak is reset right before the baseline is read, so the growth covers only the Encrypt.
    const bool peakReset = ResetPeak();
    const long before = StatusKb("VmRSS");
    // The resident size sampled too, in case the kernel kept the old peak.
    std::atomic<bool> running{true};
    std::atomic<long> sampled{before};
    // Polls VmRSS every 20 ms into a running maximum. A rise shorter than that can slip between
    // samples, which is why VmHWM is also used when the reset worked.
    std::thread sampler([&] {
        while (running) {
            sampled = std::max(sampled.load(), StatusKb("VmRSS"));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto start = Clock::now();
    commands.Encrypt();
    // Waits only while the operation is still running: had Encrypt already ended, OperationEnded
    // would have been emitted before exec and the loop would never quit.
    if (commands.Busy()) {
        loop.exec();
    }
    const double seconds = Seconds(Clock::now() - start).count();
    running = false;
    sampler.join();
    // Without a reset, VmHWM may hold a peak from before this round, so only the sampled maximum
    // is used.
    const long peak = peakReset ? std::max(StatusKb("VmHWM"), sampled.load()) : sampled.load();
    if (host.status != QStringLiteral("File Encrypted")) {
        std::fprintf(stderr, "the Files tab's Encrypt ended with \"%s\"\n", qPrintable(host.status));
        std::exit(1);
    }
    // E.g. a baseline of 50 000 kB and a peak of 60 240 kB give 10 240 kB, printed as 10.0 MiB.
    return {seconds, peak - before};
}

bool SameBytes(const fs::path& a, const fs::path& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> bx(1 << 20), by(1 << 20);
    while (x && y) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount() || std::memcmp(bx.data(), by.data(), static_cast<std::size_t>(x.gcount())) != 0) {
            return false;
        }
    }
    return !x && !y;
}

} // namespace

int main(int argc, char** argv)
{
    // An explicit QT_QPA_PLATFORM wins; otherwise Qt runs without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // A non-numeric size gives 0 MiB, and a non-numeric round count gives 0 rounds.
    const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    const fs::path base = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
    const fs::path folder = base / ("kvf-bench-files-" + std::to_string(::getpid()));
    // The folder is also passed as the Files tab's program folder, and its output is read back
    // from Container/Encrypted below; kvf-cli writes to cli.bin instead.
    fs::create_directories(folder / "Container" / "Encrypted");
    const fs::path source = folder / "source.bin";
    const fs::path cliOutput = folder / "cli.bin";

    std::printf("Encrypt of a %llu MiB file: Files tab (in this process) against kvf-cli encrypt\n",
                static_cast<unsigned long long>(mib));
    WriteSource(source, mib);
    double cliTotal = 0;
    double tabTotal = 0;
    long worstGrowth = 0;
    for (int round = 1; round <= rounds; ++round) {
        // Alternate which goes first, so neither always finds the other's writes still settling.
        double cli = 0;
        TabRun tab{};
        // E.g. rounds 1 and 3 run kvf-cli first, and round 2 runs the Files tab first.
        if (round % 2 == 1) {
            cli = RunCli(source, cliOutput);
            tab = RunFilesTab(source, folder);
        } else {
            tab = RunFilesTab(source, folder);
            cli = RunCli(source, cliOutput);
        }
        cliTotal += cli;
        tabTotal += tab.seconds;
        // Only the largest single round's growth is reported against the 20 MiB target.
        worstGrowth = std::max(worstGrowth, tab.peakGrowthKb);
        std::printf("round %d: kvf-cli %.2f s, Files tab %.2f s, ratio %.3f, peak memory growth %.1f MiB\n", round, cli,
                    tab.seconds, tab.seconds / cli, static_cast<double>(tab.peakGrowthKb) / 1024.0);
    }
    // Both outputs are rewritten each round, so this compares the last round's files.
    const bool same = SameBytes(cliOutput, folder / "Container" / "Encrypted" / "source.bin");
    std::printf("total: kvf-cli %.2f s, Files tab %.2f s, ratio %.3f (target <= 1.1); largest peak memory growth "
                "%.1f MiB (target < 20); outputs %s\n",
                cliTotal, tabTotal, tabTotal / cliTotal, static_cast<double>(worstGrowth) / 1024.0,
                same ? "equal" : "DIFFER");
    std::error_code ec;
    fs::remove_all(folder, ec);
    // The exit status reflects only whether the outputs are equal, not the timing or memory
    // targets.
    return same ? 0 : 1;
}
