#!/usr/bin/env bash
# The manual and the README tell what the program does: the texts the user meets are the program's own
# (each is in the sources and in the manual), and claims that are no longer true are gone.
set -euo pipefail
root=${1:?source folder}
manual=$root/docs/help.html
readme=$root/README.md
status=0

# Texts the program shows, as the manual quotes them.
for text in "Confirm The Key" "Confirm Save As" "Save changes to the vault?" "List Saved" "List Loaded" \
    "Invalid Key" "Key is Invalid" "KVF is already Running in Process" "Damaged Vault" "Load what can be read"; do
    grep -rqF -- "\"$text\"" "$root/app" "$root/vault" || { echo "no longer in the program: \"$text\""; status=1; }
    grep -qF -- "$text" "$manual" || { echo "the manual does not mention \"$text\""; status=1; }
done

# What the program no longer does.
for claim in "saved <em>unencrypted</em>" "empties the three record lists" "There is no \"save on exit\""; do
    if grep -qF -- "$claim" "$manual"; then echo "the manual still says: $claim"; status=1; fi
done
grep -qF "A single-user password vault for the Linux desktop" "$readme" ||
    { echo "the README does not say what the program is"; status=1; }
grep -qF "reads and writes the KVF vault format, Windows-1252 text" "$readme" ||
    { echo "the README does not describe the vault format"; status=1; }
exit $status
