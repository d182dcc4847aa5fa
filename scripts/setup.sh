#!/usr/bin/env bash
# Installs the Debian packages this project needs to build, test and run;
# with FUZZ=1 also clang and its sanitizer and libFuzzer runtimes (Debian's
# default clang with its matching libclang-rt), for the fuzz build. Nothing
# is installed (and the package lists are not updated) when every
# package is present already. Run as root, or as a user with sudo.
set -euo pipefail

packages=(
  build-essential
  cmake
  pkg-config
  binutils
  libcairo2-dev
  nlohmann-json3-dev
  libcpp-httplib-dev
  libgtest-dev
  libbenchmark-dev
  libimagequant-dev
  libfontconfig-dev
  libfreetype-dev
  fonts-dseg
  fonts-b612
  clang-format
  clang-tidy
)
if [ "${FUZZ:-0}" = 1 ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
