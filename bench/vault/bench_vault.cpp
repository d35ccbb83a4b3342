// Save and Load of a 100 000-account vault against the floor: 8-bit CFB over the same plain bytes,
// one Blowfish block per byte, with no line handling, Base64 or file I/O. Prints "ratio NAME VALUE".

#include "crypto/KVblowfish.h"
#include "crypto/KVsha512.h"
#include "vault/VaultFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

using namespace kvf::vault;
using namespace kvf::crypto;
using Clock = std::chrono::steady_clock;

double CpuNow()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Best wall time and best CPU time of the runs so far; the machine may be shared, so the best run
// is the one least disturbed.
struct Best
{
    double wall = 1e9, cpu = 1e9;
    void Measure(const std::function<void()>& work)
    {
        const double cpu0 = CpuNow();
        const auto start = Clock::now();
        work();
        wall = std::min(wall, std::chrono::duration<double>(Clock::now() - start).count());
        cpu = std::min(cpu, CpuNow() - cpu0);
    }
};

Records MakeRecords(int accounts)
{
    Records r;
    r.accounts.reserve(static_cast<std::size_t>(accounts));
    for (int i = 0; i < accounts; ++i) {
        const std::string n = std::to_string(i);
        r.accounts.push_back({"Web site " + n, "user." + n + "@example.org", "pw-" + n + "-Xq7!zR2v"});
    }
    r.bookmarks = {{"https://example.org/", "News"}};
    r.notes = {{"Renew the passport", "12/12/2026"}};
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const int accounts = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = 9;
    const Records records = MakeRecords(accounts);
    const std::string key = "bench key";

    std::size_t cipherBytes = 0; // the bytes that go through the cipher: lines longer than 3
    for (const auto& line : BuildPlainLines(records)) {
        cipherBytes += line.size() > 3 ? line.size() : 0;
    }
    std::vector<std::uint8_t> buffer(cipherBytes, 0x41);

    const auto dir = std::filesystem::temp_directory_path() / ("kvf-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "bench.KVF";

    Best save, load, floorEnc, floorDec;
    std::vector<ParseResult> loaded;
    loaded.reserve(rounds);
    for (int round = 0; round < rounds; ++round) {
        floorEnc.Measure([&] {
            TKV_blowfish bf;
            bf.InitKeyFromText(key, TKV_sha512::Class());
            bf.CipherMode = cmCFB8bit;
            bf.EncryptBytes(buffer, buffer);
        });
        save.Measure([&] { SaveVault(path, records, key); });
        floorDec.Measure([&] {
            TKV_blowfish bf;
            bf.InitKeyFromText(key, TKV_sha512::Class());
            bf.CipherMode = cmCFB8bit;
            bf.DecryptBytes(buffer, buffer);
        });
        // The loaded records go to the caller, who frees them later: that is not part of Load.
        load.Measure([&] { loaded.push_back(LoadVault(path, key)); });
        if (loaded.back().records != records) {
            std::fprintf(stderr, "load changed the records\n");
            return 1;
        }
    }
    std::filesystem::remove_all(dir);

    std::printf("accounts %d, cipher bytes %zu, best of %d\n", accounts, cipherBytes, rounds);
    std::printf("wall s: save %.4f load %.4f cfb8-encrypt %.4f cfb8-decrypt %.4f\n", save.wall, load.wall,
                floorEnc.wall, floorDec.wall);
    std::printf("cpu s:  save %.4f load %.4f cfb8-encrypt %.4f cfb8-decrypt %.4f\n", save.cpu, load.cpu, floorEnc.cpu,
                floorDec.cpu);
    std::printf("ratio save_vs_cfb8 %.3f\n", save.wall / floorEnc.wall);
    std::printf("ratio load_vs_cfb8 %.3f\n", load.wall / floorDec.wall);
    std::printf("ratio save_vs_cfb8_cpu %.3f\n", save.cpu / floorEnc.cpu);
    std::printf("ratio load_vs_cfb8_cpu %.3f\n", load.cpu / floorDec.cpu);
    return 0;
}
