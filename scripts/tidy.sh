#!/usr/bin/env bash
# Runs clang-tidy (the repository's .clang-tidy) over support, the framework, host,
# command line, art helpers and modules, or over the files given, with a
# build's compile commands. GCC options that clang does not know (-fno-gnu-unique, which keeps
# a closed module from staying loaded) are left out of clang-tidy's copy of
# the commands only; the build itself keeps them.
#
#   bash scripts/tidy.sh [FILE...]     (BUILD_DIR picks the build, default build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "tidy.sh: no $build_dir/compile_commands.json; build first (scripts/build.sh)" >&2
  exit 1
fi

commands_dir="$(mktemp -d)"
trap 'rm -rf "$commands_dir"' EXIT
sed -e 's/ -fno-gnu-unique//g' "$build_dir/compile_commands.json" >"$commands_dir/compile_commands.json"

if (($# > 0)); then
  files=("$@")
else
  files=("$root"/framework/*.cpp "$root"/host/*/*.cpp "$root"/cli/*.cpp "$root"/art/*.cpp "$root"/support/*/*.cpp
         "$root"/modules/*/*.cpp)
fi
clang-tidy -p "$commands_dir" --quiet "${files[@]}"
