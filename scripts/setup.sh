#!/usr/bin/env bash
# Installs the Debian packages this project needs to build, test and run,
# and the browser tests' npm packages (tests/browser, from its lockfile);
# with FUZZ=1 or PANEL_SANITIZE=1 also clang and its sanitizer and libFuzzer
# runtimes (Debian's default clang with its matching libclang-rt), for the
# fuzz build and the sanitizer build, which clang compiles.
# Nothing is installed (and the package lists are not updated) when every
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
  libcurl4-openssl-dev
  libmicrohttpd-dev
  libgtest-dev
  libbenchmark-dev
  libimagequant-dev
  libdeflate-dev
  libqoi-dev
  libfontconfig-dev
  libfreetype-dev
  fonts-dseg
  fonts-b612
  clang-format
  clang-tidy
  chromium
)
if [ "${FUZZ:-0}" = 1 ] || [ "${PANEL_SANITIZE:-0}" = 1 ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
# Node.js and npm run the browser tests; any installed node will do (a
# node from elsewhere may bring its own npm and refuse Debian's).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]} > 0)); then
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The browser tests' packages (Playwright's driver only: the tests use the
# Chromium installed above, no browser is downloaded).
browser_tests="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/browser"
if [ ! -f "$browser_tests/node_modules/.package-lock.json" ] ||
  [ "$browser_tests/package-lock.json" -nt "$browser_tests/node_modules/.package-lock.json" ]; then
  echo "Installing the browser tests' npm packages"
  (cd "$browser_tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
