#!/usr/bin/env bash
# Builds the libraries the Windows programs link (zlib comes with Debian's mingw packages; libpng,
# giflib, SDL2 and GoogleTest do not) from Debian's own source packages, cross-compiled with
# mingw-w64 and installed as static libraries into one prefix. The sources come through apt's
# deb-src entries, which this script adds for the release the machine runs; nothing is fetched
# from anywhere else. Each library is built once: its stamp in the prefix keeps it.
#
#   scripts/windows/build-deps.sh [PREFIX]   (default: build-windows/deps)
set -euo pipefail
cd "$(dirname "$0")/../.."
prefix=$(realpath -m "${1:-build-windows/deps}")
jobs=${TITLE1_JOBS:-$(nproc)}
toolchain=$PWD/cmake/toolchains/mingw-w64-x86_64.cmake
src=$prefix/src
mkdir -p "$prefix/stamps" "$src"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# apt-get source needs deb-src entries beside the deb ones: the same mirrors, suites and
# components, from the machine's own sources file.
ensure_deb_src() {
    local list=/etc/apt/sources.list.d/title1-deb-src.sources
    if apt-get source --print-uris -qq giflib > /dev/null 2>&1; then
        return
    fi
    local debian=/etc/apt/sources.list.d/debian.sources
    if [ ! -f "$debian" ]; then
        echo "build-deps.sh: no $debian to take the deb-src entries from" >&2
        exit 1
    fi
    sed 's/^Types: deb$/Types: deb-src/' "$debian" | as_root tee "$list" > /dev/null
    as_root apt-get -o DPkg::Lock::Timeout=900 update -qq
}

# Unpacks Debian's source package NAME into $src/NAME and prints the folder.
unpack() {
    local name=$1
    if [ ! -d "$src/$name" ]; then
        local work
        work=$(mktemp -d "$src/.$name.XXXX")
        # Newest first; a version the mirror lists but no longer serves is skipped.
        local version
        for version in $(apt-cache showsrc "$name" | awk '/^Version:/ { print $2 }' | sort -rV); do
            if (cd "$work" && apt-get source -qq --download-only "$name=$version" > /dev/null 2>&1); then
                break
            fi
            rm -f "$work"/*
        done
        if ! compgen -G "$work/*.dsc" > /dev/null; then
            echo "build-deps.sh: Debian's source package $name could not be fetched" >&2
            exit 1
        fi
        (cd "$work" && dpkg-source --no-check -x ./*.dsc tree > /dev/null)
        mv "$work/tree" "$src/$name"
        rm -rf "$work"
    fi
    echo "$src/$name"
}

cmake_build() {
    local name=$1 dir=$2
    shift 2
    cmake -S "$dir" -B "$src/$name-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DTITLE1_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" "$@" > "$src/$name-configure.log"
    cmake --build "$src/$name-build" -j "$jobs" > "$src/$name-build.log"
    cmake --install "$src/$name-build" > "$src/$name-install.log"
}

once() {
    local name=$1
    shift
    if [ -f "$prefix/stamps/$name" ]; then
        return
    fi
    echo "build-deps.sh: building $name for Windows"
    "$@"
    touch "$prefix/stamps/$name"
}

build_libpng() {
    cmake_build libpng "$(unpack libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
}

# giflib has a plain Makefile for Unix; its library is six C files, built here directly.
build_giflib() {
    local dir obj=$src/giflib-build
    dir=$(unpack giflib)
    mkdir -p "$obj" "$prefix/include" "$prefix/lib"
    local sources=(dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c openbsd-reallocarray.c quantize.c)
    local objects=()
    for file in "${sources[@]}"; do
        [ -f "$dir/$file" ] || continue
        x86_64-w64-mingw32-gcc-posix -O2 -c "$dir/$file" -o "$obj/${file%.c}.o"
        objects+=("$obj/${file%.c}.o")
    done
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libgif.a" "${objects[@]}"
    cp "$dir/gif_lib.h" "$prefix/include/"
}

build_sdl2() {
    cmake_build sdl2 "$(unpack libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_STATIC_PIC=ON
}

build_googletest() {
    cmake_build googletest "$(unpack googletest)" -Dgtest_disable_pthreads=OFF
}

ensure_deb_src
once libpng build_libpng
once giflib build_giflib
once sdl2 build_sdl2
once googletest build_googletest
echo "build-deps.sh: the Windows libraries are in $prefix"
