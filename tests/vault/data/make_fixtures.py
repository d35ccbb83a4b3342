#!/usr/bin/env python3
"""Writes the vault and container fixtures from an independent computation: Blowfish written here
from its published description (tables from the hex digits of pi, checked against the published
test vectors and OpenSSL's bf-ecb), SHA-512 from hashlib, Base64 from the standard library.

Run from anywhere: python3 make_fixtures.py  (writes next to this script)."""

import base64
import hashlib
import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def pi_hex_fraction(ndigits):
    """The first ndigits hex digits of pi's fraction, by Machin's formula in integer arithmetic."""
    guard = 32
    scale = 1 << (4 * ndigits + guard)

    def arctan_inv(x):
        total, term, n, sign = 0, scale // x, 1, 1
        x2 = x * x
        while term:
            total += sign * (term // n)
            term //= x2
            n += 2
            sign = -sign
        return total

    pi = 16 * arctan_inv(5) - 4 * arctan_inv(239)
    frac = (pi >> guard) - (3 << (4 * ndigits))
    return "%0*x" % (ndigits, frac)


_DIGITS = pi_hex_fraction(8 * (18 + 4 * 256))
_WORDS = [int(_DIGITS[i:i + 8], 16) for i in range(0, len(_DIGITS), 8)]
assert _WORDS[0] == 0x243F6A88 and _WORDS[17] == 0x8979FB1B


class Blowfish:
    def __init__(self, key):
        self.p = list(_WORDS[:18])
        self.s = [list(_WORDS[18 + 256 * i:18 + 256 * (i + 1)]) for i in range(4)]
        j = 0
        for i in range(18):
            word = 0
            for _ in range(4):
                word = (word << 8) | key[j % len(key)]
                j += 1
            self.p[i] ^= word
        l = r = 0
        for i in range(0, 18, 2):
            l, r = self._encrypt(l, r)
            self.p[i], self.p[i + 1] = l, r
        for box in self.s:
            for i in range(0, 256, 2):
                l, r = self._encrypt(l, r)
                box[i], box[i + 1] = l, r

    def _f(self, x):
        s = self.s
        h = (s[0][x >> 24] + s[1][(x >> 16) & 255]) & 0xFFFFFFFF
        return ((h ^ s[2][(x >> 8) & 255]) + s[3][x & 255]) & 0xFFFFFFFF

    def _encrypt(self, l, r):
        for i in range(16):
            l ^= self.p[i]
            r ^= self._f(l)
            l, r = r, l
        l, r = r, l
        r ^= self.p[16]
        l ^= self.p[17]
        return l, r

    def block(self, data):
        l, r = self._encrypt(int.from_bytes(data[:4], "big"), int.from_bytes(data[4:8], "big"))
        return l.to_bytes(4, "big") + r.to_bytes(4, "big")


def check_blowfish():
    vectors = [  # Eric Young's published Blowfish ECB vectors
        ("0000000000000000", "0000000000000000", "4ef997456198dd78"),
        ("ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"),
        ("3000000000000000", "1000000000000001", "7d856f9a613063f2"),
        ("0123456789abcdef", "1111111111111111", "61f9c3802281b096"),
        ("fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"),
    ]
    for key, plain, cipher in vectors:
        assert Blowfish(bytes.fromhex(key)).block(bytes.fromhex(plain)).hex() == cipher, key
    if shutil.which("openssl"):  # a second, unrelated implementation, with a 128-bit key
        key = bytes(range(1, 17))
        plain = bytes(range(100, 132))
        out = subprocess.run(["openssl", "enc", "-bf-ecb", "-nopad", "-provider", "legacy", "-provider", "default",
                              "-K", key.hex()], input=plain, capture_output=True, check=True).stdout
        ours = b"".join(Blowfish(key).block(plain[i:i + 8]) for i in range(0, len(plain), 8))
        assert out == ours


class KeyedFromText:
    """Blowfish keyed with the first 448 bits of SHA-512(key text); the chain starts at E(0)."""

    def __init__(self, key_text):
        self.bf = Blowfish(hashlib.sha512(key_text).digest()[:56])
        self.chain = self.bf.block(bytes(8))

    def cfb8(self, data, decrypt=False):
        out = bytearray()
        for b in data:
            c = b ^ self.bf.block(self.chain)[0]
            out.append(c)
            self.chain = self.chain[1:] + bytes([b if decrypt else c])
        return bytes(out)

    def cbc_encrypt(self, data):
        out = bytearray()
        full = len(data) - len(data) % 8
        for i in range(0, full, 8):
            self.chain = self.bf.block(bytes(a ^ b for a, b in zip(data[i:i + 8], self.chain)))
            out += self.chain
        if full < len(data):  # trailing partial block: the encrypted register as keystream
            self.chain = self.bf.block(self.chain)
            out += bytes(a ^ b for a, b in zip(data[full:], self.chain))
        return bytes(out)


SEP = b"\xb5"
SUFFIX = b"\xb5KVFv0.3\xb5"
MARKERS = (b"#*(R$#()9", b"(rrr#(g)*", b"(rscrqrf*")

# Windows-1252 texts; the tests hold the same records.
KEY = "Schlüssel€".encode("cp1252")
ACCOUNTS = [("Web", "anna", "pässwörd€"), ("", "", ""), ("Bank", "jürgen", "Œuvre–2")]
BOOKMARKS = [("https://example.org/ü", "News")]
NOTES = [("Café at 10", "12/12/2026"), ("Rückruf", "01/01/2027")]


def plain_lines():
    enc = lambda t: t.encode("cp1252")
    lines = [MARKERS[0]]
    lines += [enc(a) + SEP + enc(b) + SEP + enc(c) + SEP for a, b, c in ACCOUNTS]
    lines += [MARKERS[1]]
    lines += [enc(a) + SEP + enc(b) + SUFFIX for a, b in BOOKMARKS]
    lines += [MARKERS[2]]
    lines += [enc(a) + SEP + enc(b) + SUFFIX for a, b in NOTES]
    return lines


def stored_lines(lines, key):
    cipher = KeyedFromText(key)
    return [base64.b64encode(cipher.cfb8(line)) if len(line) > 3 else line for line in lines]


# The lenient reading, written here from the format's description: Base64 that ignores a trailing partial
# group and lets a foreign character keep its position's previous value, 8-bit CFB over every line in turn
# (lines of 3 characters or fewer decode to nothing), and the field extraction for lines of any shape.
B64 = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def lenient_b64decode(text):
    out = bytearray()
    prev = [0, 0, 0, 0]
    for g in range(len(text) // 4):
        s = list(prev)
        for i, c in enumerate(text[4 * g:4 * g + 4]):
            if c == ord("="):
                s[i] = 255
            elif c in B64:
                s[i] = B64.index(c)
        prev = s
        out.append(((s[0] << 2) | (s[1] >> 4)) & 255)
        if s[2] == 255:
            continue
        out.append(((s[1] << 4) | (s[2] >> 2)) & 255)
        if s[3] == 255:
            continue
        out.append(((s[2] << 6) | s[3]) & 255)
    return bytes(out)


def extract_field(line, n):
    if SEP not in line:
        return line
    parts = line.split(SEP)
    return parts[n - 1] if n < len(parts) else parts[-1]


def lenient_records(stored, key):
    """The records the lenient reading gives: every line of a section, whatever its shape."""
    cipher = KeyedFromText(key)
    section, records = None, []
    for line in stored:
        plain = cipher.cfb8(lenient_b64decode(line), decrypt=True)
        if plain in MARKERS:
            section = "ABN"[MARKERS.index(plain)]
        elif section:
            records.append((section, [extract_field(plain, n) for n in range(1, 4 if section == "A" else 3)]))
    return records


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    check_blowfish()
    stored = stored_lines(plain_lines(), KEY)
    write("example.KVF", b"".join(line + b"\r\n" for line in stored))
    write("example_lf.KVF", b"".join(line + b"\n" for line in stored))
    write("example_cr.KVF", b"\r".join(stored))  # and no ending after the last line
    write("plain.KVF", b"".join(line + b"\r\n" for line in plain_lines()))
    write("empty.KVF", b"".join(line + b"\r\n" for line in stored_lines(list(MARKERS), b"")))

    # One Base64 character of line 3 (the third account, just before the bookmarks marker) altered
    # near its end, so the damage runs on into the marker line.
    damaged = list(stored)
    line = bytearray(damaged[3])
    pos = len(line) - 5
    line[pos] = ord("A") if line[pos] != ord("A") else ord("B")
    damaged[3] = bytes(line)
    write("damaged.KVF", b"".join(line + b"\r\n" for line in damaged))

    # Damage of each kind the load reports, each in a file of its own (see README.md).
    def altered(index, pos, char=None):
        lines = list(stored)
        line = bytearray(lines[index])
        line[pos] = char if char is not None else (ord("A") if line[pos] != ord("A") else ord("B"))
        lines[index] = bytes(line)
        return lines

    crlf = lambda lines: b"".join(line + b"\r\n" for line in lines)
    write("damaged_accounts_marker.KVF", crlf(altered(0, 2)))
    write("damaged_bookmarks_marker.KVF", crlf(altered(4, 2)))
    write("damaged_notes_marker.KVF", crlf(altered(6, 2)))
    write("damaged_base64.KVF", crlf(altered(1, 4, ord("*"))))
    whole = crlf(stored)
    write("truncated.KVF", whole[:len(whole) // 2])

    write_odd_fixtures(crlf)

    # The container: CBC over a file of one full 8192-byte chunk and a tail ending in a partial block.
    plain = bytes((i * 131 + (i >> 8) * 7) & 255 for i in range(8192 + 13))
    write("container.plain", plain)
    write("container.encrypted", KeyedFromText(KEY).cbc_encrypt(plain))


def write_odd_fixtures(crlf):
    """Vaults no Save writes, each with NAME.expected: the records of the lenient reading, one a line,
    section letter (A, B, N) and the fields in hex, separated by commas."""
    enc = lambda t: t.encode("cp1252")

    def odd(name, stored):
        write(name, crlf(stored))
        rows = [",".join([sec] + [f.hex() for f in fields]) for sec, fields in lenient_records(stored, KEY)]
        write(name.replace(".KVF", ".expected"), "".join(r + "\n" for r in rows).encode())

    # Lines of every shape in every section (edited by hand, say); "abc" and the empty line are short
    # enough to be stored as they are.
    shapes = [MARKERS[0], b"onlyone", enc("alphaµbeta"), enc("tµuµpµextraµ"), enc("xµyµz"), b"abc", b"",
              MARKERS[1], enc("https://example.org/üµNews") + SUFFIX, b"https://bare.example", enc("urlµcat"),
              MARKERS[2], b"Call Bob", enc("textµ01/01/2027"), enc("aµbµc"), b""]
    odd("odd_shapes.KVF", stored_lines(shapes, KEY))

    # A small vault whose lines were all touched by a tool: only the last line carries padding.
    small = [MARKERS[0], enc("MailµbobµHunter21µ"), MARKERS[1], enc("https://example.netµWork") + SUFFIX,
             MARKERS[2], enc("Zahnarztµ03/04/2027") + SUFFIX]
    stored = stored_lines(small, KEY)
    assert all(not line.endswith(b"=") for line in stored[:-1]) and stored[-1].endswith(b"==")
    junk = [b"x9", b"#!?"]
    odd("odd_appended.KVF", [line + junk[i % 2] for i, line in enumerate(stored)])
    odd("odd_unpadded.KVF", stored[:-1] + [stored[-1].rstrip(b"=")])

    # Well-formed lines whose fields hold what no Save writes: a tab, a NUL and the undefined byte 0x81.
    signs = [MARKERS[0], enc("Web") + SEP + b"an\tna" + SEP + b"pw\x81" + SEP, MARKERS[1],
             b"http://x\x00y" + SEP + b"News" + SUFFIX, MARKERS[2], enc("okµ01/01/2027") + SUFFIX]
    odd("odd_signs.KVF", stored_lines(signs, KEY))


if __name__ == "__main__":
    main()
