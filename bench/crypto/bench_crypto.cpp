// Throughput of the library against OpenSSL's libcrypto, measured in one run on the same machine.
// Each figure alternates trials of both sides and keeps the best trial of each; time is the thread's CPU
// time, so other processes taking the core do not count against either side. Both together are the most
// stable estimate on a shared machine. Usage: kvf_bench_crypto [seconds per trial, default 0.02]
#include "crypto/KVbase64.h"
#include "crypto/KVblowfish.h"
#include "crypto/KVsha512.h"

#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

using namespace kvf::crypto;

namespace {

// Seconds of CPU time consumed by this thread.
double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

volatile std::uint8_t g_sink = 0; // keeps results observable so no work is optimised away

double g_trialSeconds = 0.02;
constexpr int kTrials = 60;

// Operations per second of `op`, best of the trial.
double Rate(const std::function<void()>& op)
{
    op(); // warm caches and tables
    std::size_t count = 0;
    const double start = ThreadSeconds();
    double now = start;
    do {
        op();
        ++count;
        now = ThreadSeconds();
    } while (now - start < g_trialSeconds);
    return static_cast<double>(count) / (now - start);
}

struct Pair
{
    double ours = 0;
    double theirs = 0;
};

Pair Compare(const std::function<void()>& ours, const std::function<void()>& theirs)
{
    Pair best;
    for (int i = 0; i < kTrials; ++i) {
        best.ours = std::max(best.ours, Rate(ours));
        best.theirs = std::max(best.theirs, Rate(theirs));
    }
    return best;
}

std::vector<std::uint8_t> Filled(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    std::uint32_t x = 12345;
    for (auto& b : v) {
        x = x * 1103515245 + 12345;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return v;
}

void Report(const char* what, const char* unit, double scale, const Pair& p)
{
    std::printf("%-24s ours %10.2f %s   openssl %10.2f %s\n", what, p.ours * scale, unit, p.theirs * scale, unit);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        g_trialSeconds = std::atof(argv[1]);
    }
    constexpr std::size_t kMiB = 1 << 20;
    const auto key = Filled(56);
    auto buffer = Filled(kMiB);
    std::vector<std::uint8_t> out(kMiB);

    TKV_blowfish bf;
    bf.InitKey(key, 448);
    BF_KEY ref;
    BF_set_key(&ref, 56, key.data());
    std::array<std::uint8_t, 8> ivec{};

    const Pair cbc =
        Compare([&] { bf.CbcEncrypt(buffer, buffer); },
                [&] { BF_cbc_encrypt(buffer.data(), buffer.data(), kMiB, &ref, ivec.data(), BF_ENCRYPT); });
    Report("blowfish_cbc", "MiB/s", 1.0, cbc);

    // CFB-8 does one block encryption per byte: 1/8 MiB of it against 1 MiB of OpenSSL's CBC is the
    // comparison with CBC's throughput divided by 8. Both sides alternate, as everywhere.
    const Pair cfb8 =
        Compare([&] { bf.Cfb8Encrypt(std::span(buffer).first(kMiB / 8), out); },
                [&] { BF_cbc_encrypt(buffer.data(), buffer.data(), kMiB, &ref, ivec.data(), BF_ENCRYPT); });
    Report("blowfish_cfb8", "MiB/s", 1.0 / 8, cfb8);

    TKV_blowfish keyed;
    const Pair schedule = Compare([&] { keyed.InitKey(key, 448); }, [&] { BF_set_key(&ref, 56, key.data()); });
    Report("blowfish_key_schedule", "keys/s", 1.0, schedule);

    std::array<std::uint8_t, 64> digest{};
    unsigned int digestLen = 0;
    const Pair sha = Compare(
        [&] {
            TKV_sha512 h;
            h.Start();
            h.Absorb(buffer);
            h.Finish(digest);
            g_sink = g_sink + digest[0];
        },
        [&] {
            EVP_Digest(buffer.data(), buffer.size(), digest.data(), &digestLen, EVP_sha512(), nullptr);
            g_sink = g_sink + digest[0];
        });
    Report("sha512", "MiB/s", 1.0, sha);

    // Base64: 3 MiB of bytes to 4 MiB of text and back.
    const auto raw = Filled(3 * kMiB);
    std::string text(Base64EncodedSize(raw.size()) + 1, '\0');
    std::vector<std::uint8_t> decoded(raw.size() + 3);
    const Pair enc = Compare(
        [&] {
            Base64EncodeBytes(raw, std::span(text.data(), text.size()));
            g_sink = g_sink + static_cast<std::uint8_t>(text[7]);
        },
        [&] {
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), raw.data(), static_cast<int>(raw.size()));
            g_sink = g_sink + static_cast<std::uint8_t>(text[7]);
        });
    Report("base64_encode", "MiB/s", 3.0, enc);
    const std::string_view encoded(text.data(), Base64EncodedSize(raw.size()));
    const Pair dec = Compare(
        [&] {
            Base64DecodeBytes(encoded, decoded);
            g_sink = g_sink + decoded[5];
        },
        [&] {
            EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(encoded.data()),
                            static_cast<int>(encoded.size()));
            g_sink = g_sink + decoded[5];
        });
    Report("base64_decode", "MiB/s", 3.0, dec);

    std::printf("ratio blowfish_cbc %.3f\n", cbc.ours / cbc.theirs);
    std::printf("ratio blowfish_key_schedule %.3f\n", schedule.ours / schedule.theirs);
    std::printf("ratio sha512 %.3f\n", sha.ours / sha.theirs);
    std::printf("ratio blowfish_cfb8 %.3f\n", cfb8.ours / cfb8.theirs);
    std::printf("ratio base64_encode %.3f\n", enc.ours / enc.theirs);
    std::printf("ratio base64_decode %.3f\n", dec.ours / dec.theirs);
    return 0;
}
