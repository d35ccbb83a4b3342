// Arbitrary text through the lenient Base64 decoder and through DecryptText line by line, as a damaged vault
// file would arrive. Checks the decoder's size bounds, that whatever it yields survives a re-encode, and
// that decryption undoes encryption on the same stream of lines.
#include "crypto/KVbase64.h"
#include "crypto/KVblowfish.h"
#include "crypto/KVsha512.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace kvf::crypto;

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string decoded = Base64DecodeText(input);
    Check(decoded.size() <= Base64DecodedMaxSize(input.size()));
    Check(decoded.size() >= input.size() / 4); // every full group yields at least one byte
    Check(Base64DecodeText(Base64EncodeText(decoded)) == decoded);

    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        lines.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    // Keyed once (the key schedule dominates otherwise); ResetChain gives each input a fresh stream.
    static TKV_blowfish reader;
    static TKV_blowfish writer;
    static TKV_blowfish again;
    if (!reader.Initialized()) {
        for (TKV_blowfish* c : {&reader, &writer, &again}) {
            c->InitKeyFromText("fuzz key", TKV_sha512::Class());
        }
    }
    for (TKV_blowfish* c : {&reader, &writer, &again}) {
        c->ResetChain();
    }
    std::vector<std::string> plain;
    for (std::string_view line : lines) {
        plain.push_back(reader.DecryptText(line));
        Check(plain.back().size() == Base64DecodeText(line).size());
    }

    // Re-encrypting the recovered lines on a fresh stream and decrypting them again gives them back.
    for (const std::string& p : plain) {
        Check(again.DecryptText(writer.EncryptText(p)) == p);
    }
    return 0;
}
