#!/usr/bin/env bash
# kvf-cli encrypt against openssl's Blowfish CBC on the same 256 MiB file (best wall time of a few
# alternating runs), and the peak memory of kvf-cli encrypt on a 1 GiB file.
# Usage: bench/vault/cli_vs_openssl.sh [path/to/kvf-cli]   (default: build/cli/kvf-cli)
# Prints "ratio NAME VALUE" lines. Files live in a temporary folder that is removed afterwards.
set -euo pipefail

cli=$(realpath "${1:-build/cli/kvf-cli}")
runs=${RUNS:-3}
work=$(mktemp -d /tmp/kvf-cli-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }

head -c $((256 * 1024 * 1024)) /dev/urandom >"$work/src"
key_hex=000102030405060708090a0b0c0d0e0f
iv_hex=0001020304050607

cli_best=1e9
ssl_best=1e9
for _ in $(seq "$runs"); do
    t0=$(now)
    printf 'bench key\n' | "$cli" --key-stdin encrypt "$work/src" "$work/cli.out"
    t1=$(now)
    openssl enc -bf-cbc -nopad -provider legacy -provider default -K "$key_hex" -iv "$iv_hex" \
        -in "$work/src" -out "$work/ssl.out"
    t2=$(now)
    cli_best=$(best "$cli_best" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
    ssl_best=$(best "$ssl_best" "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')")
    rm -f "$work/cli.out" "$work/ssl.out"
done
[ "$(stat -c %s "$work/src")" -eq $((256 * 1024 * 1024)) ]
echo "time kvf-cli encrypt 256 MiB: ${cli_best} s; openssl enc -bf-cbc: ${ssl_best} s (best of $runs)"
awk -v a="$cli_best" -v b="$ssl_best" 'BEGIN { printf "ratio cli_encrypt_vs_openssl %.3f\n", a / b }'
rm -f "$work/src"

head -c $((1024 * 1024 * 1024)) /dev/urandom >"$work/big"
printf 'bench key\n' | /usr/bin/time -v "$cli" --key-stdin encrypt "$work/big" "$work/big.out" 2>"$work/time.txt"
[ "$(stat -c %s "$work/big.out")" -eq $((1024 * 1024 * 1024)) ]
rss_kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
awk -v k="$rss_kib" 'BEGIN { printf "peak_rss_mib kvf-cli encrypt 1 GiB: %.1f\n", k / 1024 }'
