#!/usr/bin/env bash
# Cross-builds title1 and title1-capture for 64-bit Windows with Debian's mingw-w64 (the libraries
# from Debian's source packages, built once into build-windows/deps), and packs them with the
# window module, the licence and a README for Windows users into
# build-windows/title1-VERSION-windows-x86_64.zip. The
# zip's contents are dated SOURCE_DATE_EPOCH (or the last commit), so the same tree gives the
# same zip.
#
#   scripts/build-windows.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-${TITLE1_JOBS:-$(nproc)}}
TITLE1_JOBS=$jobs bash scripts/windows/build-deps.sh build-windows/deps > /dev/null
cmake -S . -B build-windows/out -G Ninja -DCMAKE_BUILD_TYPE=Release -DTITLE1_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" > /dev/null
cmake --build build-windows/out -j "$jobs"

version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt | head -1)
name=title1-$version-windows-x86_64
stage=build-windows/package/$name
rm -rf build-windows/package && mkdir -p "$stage"
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2> /dev/null || echo 0)}
# strip writes the time into the program's header: the epoch's, so that the zip is the same.
for file in title1.exe title1-capture.exe title1-window.dll; do
    SOURCE_DATE_EPOCH=$epoch x86_64-w64-mingw32-strip -o "$stage/$file" "build-windows/out/bin/$file"
done
# Text files with Windows' line ends.
sed 's/$/\r/' LICENSE > "$stage/LICENSE.txt"
sed 's/$/\r/' packaging/windows/README-windows.txt > "$stage/README-windows.txt"
find build-windows/package -exec touch -h -d "@$epoch" {} +
zip_path=$PWD/build-windows/$name.zip
rm -f "$zip_path"
(cd build-windows/package && find "$name" -print | LC_ALL=C sort | zip -q -X -9 "$zip_path" -@)
echo "build-windows.sh: $zip_path ($(stat -c %s "$zip_path") bytes)"
