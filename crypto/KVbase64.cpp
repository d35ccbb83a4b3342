#include "crypto/KVbase64.h"

#include <array>
#include <stdexcept>

namespace kvf::crypto {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kPad = 255;     // value of "=", as it enters the byte formulas
constexpr std::uint8_t kForeign = 254; // not in the alphabet: the position keeps its previous value

constexpr std::array<std::uint8_t, 256> MakeDecodeTable()
{
    std::array<std::uint8_t, 256> table{};
    table.fill(kForeign);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    table['='] = kPad;
    return table;
}
constexpr auto kDecode = MakeDecodeTable();

// The decode table pre-shifted to each position of a group, with bit 31 marking anything outside the
// alphabet (pad or foreign), so a plain group costs four look-ups, three ORs and one test.
constexpr std::uint32_t kNotPlain = 0x80000000u;

constexpr std::array<std::uint32_t, 256> MakeShiftedTable(int shift)
{
    std::array<std::uint32_t, 256> table{};
    for (std::size_t c = 0; c < 256; ++c) {
        table[c] = kDecode[c] < 64 ? std::uint32_t{kDecode[c]} << shift : kNotPlain;
    }
    return table;
}
constexpr auto kShift18 = MakeShiftedTable(18);
constexpr auto kShift12 = MakeShiftedTable(12);
constexpr auto kShift6 = MakeShiftedTable(6);
constexpr auto kShift0 = MakeShiftedTable(0);

// Two output characters per 12 input bits, so a group of three bytes takes two look-ups.
constexpr std::array<std::array<char, 2>, 4096> MakePairTable()
{
    std::array<std::array<char, 2>, 4096> table{};
    for (std::size_t v = 0; v < 4096; ++v) {
        table[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
    }
    return table;
}
constexpr auto kPairs = MakePairTable();

} // namespace

std::size_t Base64EncodeBytes(std::span<const std::uint8_t> in, std::span<char> out)
{
    const std::size_t n = in.size();
    if (out.size() < Base64EncodedSize(n)) {
        throw std::length_error("Base64 output buffer too small");
    }
    const std::uint8_t* src = in.data();
    char* dst = out.data();
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = (std::uint32_t{src[i]} << 16) | (std::uint32_t{src[i + 1]} << 8) | src[i + 2];
        const auto& hi = kPairs[v >> 12];
        const auto& lo = kPairs[v & 0xFFF];
        dst[0] = hi[0];
        dst[1] = hi[1];
        dst[2] = lo[0];
        dst[3] = lo[1];
        dst += 4;
    }
    const std::size_t rest = n - i;
    if (rest == 1) {
        const std::uint8_t b0 = src[i];
        dst[0] = kAlphabet[b0 >> 2];
        dst[1] = kAlphabet[(b0 & 3) << 4];
        dst[2] = '=';
        dst[3] = '=';
        dst += 4;
    } else if (rest == 2) {
        const std::uint8_t b0 = src[i];
        const std::uint8_t b1 = src[i + 1];
        dst[0] = kAlphabet[b0 >> 2];
        dst[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        dst[2] = kAlphabet[(b1 & 15) << 2];
        dst[3] = '=';
        dst += 4;
    }
    return static_cast<std::size_t>(dst - out.data());
}

std::string Base64EncodeText(std::string_view text)
{
    std::string result(Base64EncodedSize(text.size()), '\0');
    Base64EncodeBytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), result);
    return result;
}

std::size_t Base64DecodeBytes(std::string_view in, std::span<std::uint8_t> out)
{
    const std::size_t groups = in.size() / 4;
    if (out.size() < 3 * groups) {
        throw std::length_error("Base64 output buffer too small");
    }
    const auto* src = reinterpret_cast<const unsigned char*>(in.data());
    std::uint8_t* dst = out.data();
    // The values of the previous group, for the slow path: a foreign character keeps its position's value.
    // After a plain group they are that group's values, recomputed only when a slow group follows.
    std::array<std::uint8_t, 4> s{};
    bool previousPlain = false;
    for (std::size_t g = 0; g < groups; ++g, src += 4) {
        const std::uint32_t v = kShift18[src[0]] | kShift12[src[1]] | kShift6[src[2]] | kShift0[src[3]];
        if ((v & kNotPlain) == 0) {
            dst[0] = static_cast<std::uint8_t>(v >> 16);
            dst[1] = static_cast<std::uint8_t>(v >> 8);
            dst[2] = static_cast<std::uint8_t>(v);
            dst += 3;
            previousPlain = true;
            continue;
        }
        if (previousPlain) {
            s = {kDecode[src[-4]], kDecode[src[-3]], kDecode[src[-2]], kDecode[src[-1]]};
            previousPlain = false;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            if (kDecode[src[i]] != kForeign) {
                s[i] = kDecode[src[i]];
            }
        }
        // A pad in the first two positions is not special: 255 enters the formula like any value.
        *dst++ = static_cast<std::uint8_t>((s[0] << 2) | (s[1] >> 4));
        if (s[2] == kPad) {
            continue;
        }
        *dst++ = static_cast<std::uint8_t>((s[1] << 4) | (s[2] >> 2));
        if (s[3] == kPad) {
            continue;
        }
        *dst++ = static_cast<std::uint8_t>((s[2] << 6) | s[3]);
    }
    return static_cast<std::size_t>(dst - out.data());
}

std::string Base64DecodeText(std::string_view text)
{
    std::string result(Base64DecodedMaxSize(text.size()), '\0');
    const std::size_t n =
        Base64DecodeBytes(text, std::span(reinterpret_cast<std::uint8_t*>(result.data()), result.size()));
    result.resize(n);
    return result;
}

} // namespace kvf::crypto
