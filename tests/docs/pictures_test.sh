#!/usr/bin/env bash
# The pictures in docs/ are what scripts/docs-pictures.sh makes with this title1-capture, byte
# for byte, and the script makes no picture docs/ lacks.
#
#   pictures_test.sh CAPTURE
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check "docs-pictures.sh runs" bash "$root/scripts/docs-pictures.sh" "$1" "$work"
for made in "$work"/*; do
    name=$(basename "$made")
    check "docs/$name is what the script makes" cmp -s "$made" "$root/docs/$name"
done
for picture in "$root"/docs/*.png "$root"/docs/*.gif; do
    check "docs/$(basename "$picture") is made by the script" test -f "$work/$(basename "$picture")"
done
finish
