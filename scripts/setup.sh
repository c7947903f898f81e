#!/usr/bin/env bash
# Installs what title1 needs to build and test on Debian 12. Runs apt-get as root (through sudo
# when started by another user).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libpng-dev libgtest-dev libgmock-dev libbenchmark-dev)
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update
as_root apt-get install -y --no-install-recommends "${packages[@]}"
