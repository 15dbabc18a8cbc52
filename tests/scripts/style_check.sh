#!/usr/bin/env bash
# The tree's style: every C++ file as clang-format makes it (.clang-format),
# and, given a build's compile_commands.json, the program's own sources clean
# of the chosen clang-tidy checks (.clang-tidy).
#   style_check.sh format SOURCE_DIR
#   style_check.sh tidy SOURCE_DIR BUILD_DIR
set -euo pipefail
mode=$1 root=$2
cd "$root"
cxx_files() {
  find src tests bench fuzz tools web -path web/node_modules -prune -o \
       \( -name '*.cpp' -o -name '*.h' \) -type f -print | sort
}
case $mode in
  format)
    cxx_files | xargs clang-format --dry-run --Werror --style=file
    ;;
  tidy)
    build=$3
    jobs=$(nproc)
    # Only the program's sources: the tests are held to the compilers' warnings.
    run-clang-tidy -quiet -p "$build" -j "$jobs" "$root/src/" > "$build/clang-tidy.log" 2>&1 || {
      grep -E '(warning|error):' "$build/clang-tidy.log" | sed 's/\x1b\[[0-9;]*m//g' >&2
      exit 1
    }
    ;;
  *) echo "usage: style_check.sh format|tidy SOURCE_DIR [BUILD_DIR]" >&2; exit 2 ;;
esac
