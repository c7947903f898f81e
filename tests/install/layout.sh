# Shared by the install and package tests: their arguments, what an install puts under its
# prefix, and small checks. Sourced, not run, with the test's arguments:
#   BUILD_DIR VERSION WEB_SITE_DIR MODULE_DIR
# MODULE_DIR is where the window module goes, relative to the prefix (lib/title1).
build=$1
version=$2
site=$3
module_dir=$4
docs_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../docs" && pwd)

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

icon_sizes=(16 32 48 128 256)

# Every file an install puts under its prefix, relative to it, sorted; the web site's files
# under share/title1/web when the site folder given exists.
expected_layout() {
    local site=$1
    {
        printf '%s\n' bin/title1 bin/title1-capture "$module_dir/title1-window.so" \
            share/applications/title1.desktop \
            share/doc/title1/README.md share/doc/title1/copyright share/doc/title1/changelog.gz \
            share/man/man1/title1.1.gz share/man/man1/title1-capture.1.gz
        (cd "$docs_source" && find . -type f \( -name '*.md' -o -name '*.png' -o -name '*.gif' \) \
            ! -name 'NOTES-*' | sed 's|^\./|share/doc/title1/docs/|')
        for size in "${icon_sizes[@]}"; do
            echo "share/icons/hicolor/${size}x${size}/apps/title1.png"
        done
        if [ -d "$site" ]; then
            (cd "$site" && find . -type f | sed 's|^\./|share/title1/web/|')
        fi
    } | LC_ALL=C sort
}

# Checks an icon: a square RGB PNG of the given size showing the title's first letter, Т, scaled
# by a whole factor and centred on black: its stem red (the default palette's attribute 40), its
# left arm rose (37), black beside the stem and in the padding.
icon_is_the_letter() {
    python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
path, size = sys.argv[1], int(sys.argv[2])
data = open(path, "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat, header = 8, b"", None
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR": header = struct.unpack(">IIBBBBB", body)
    if kind == b"IDAT": idat += body
    pos += 12 + length
width, height, depth, colour, _, _, interlace = header
assert (width, height, depth, colour, interlace) == (size, size, 8, 2, 0), header
raw, stride, rows, prev = zlib.decompress(idat), size * 3, [], bytearray(size * 3)
for y in range(size):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a, b = line[i - 3] if i >= 3 else 0, prev[i]
        c = prev[i - 3] if i >= 3 else 0
        if kind == 1: line[i] = (line[i] + a) & 255
        elif kind == 2: line[i] = (line[i] + b) & 255
        elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
scale = size // 16
left, top = (size - 13 * scale) // 2, (size - 16 * scale) // 2
def cell(c, r):  # the colour at the centre of glyph cell c of row r
    x, y = left + c * scale + scale // 2, top + r * scale + scale // 2
    return bytes(rows[y][x * 3:x * 3 + 3]).hex()
expect = {(6, 8): "ff0000", (0, 0): "ff00be", (0, 8): "000000", (12, 8): "000000"}
for (c, r), colour in expect.items():
    assert cell(c, r) == colour, f"cell {c},{r} is {cell(c, r)}, not {colour}"
assert bytes(rows[size - 1][(size - 1) * 3:size * 3]).hex() == "000000", "corner not black"
PY
}
