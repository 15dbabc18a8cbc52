#!/usr/bin/env bash
# scripts/run in a copy of the checkout's layout: the shipped driver
# description reaches build/run/ only when none is there, an edited one (in
# either case of its name) is kept and used, and the program gets the
# arguments. Installing and building are stood in for (a stub cmake writes a
# program that reports what it finds), so that the test neither takes a
# minute nor reconfigures the build it runs in.
set -euo pipefail
source_root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/root/scripts" "$work/root/data" "$work/bin"
cp "$source_root/scripts/run" "$work/root/scripts/run"
cp "$source_root/data/QUARN.MUS" "$source_root/data/QUARN.DAT" "$work/root/data/"
printf '#!/bin/sh\nexit 0\n' >"$work/root/scripts/install-packages"
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
# Configure: the build directory. Build: a program that prints where it
# runs, its arguments and the driver description it would read.
if [[ $1 == -S ]]; then
  mkdir -p "$4"
elif [[ $1 == --build ]]; then
  cat >"$2/quarn-appgen" <<'PROGRAM'
#!/usr/bin/env bash
echo "in $(basename "$PWD")"
echo "arguments: $*"
cat "$(find . -maxdepth 1 -iname QUARN.DAT -print -quit)"
PROGRAM
  chmod +x "$2/quarn-appgen"
fi
STUB
chmod +x "$work/root/scripts/install-packages" "$work/bin/cmake"
run_dir=$work/root/build/run
edited=$'QUARN MIDI DRIVER 1.00\noutput = file out.wav'

run_script() { PATH="$work/bin:$PATH" "$work/root/scripts/run" "$@" 2>"$work/errors"; }

# A first run: the shipped description is copied, silently.
said=$(run_script) || fail "the first run failed: $(cat "$work/errors")"
cmp -s "$run_dir/QUARN.DAT" "$source_root/data/QUARN.DAT" || fail "the shipped QUARN.DAT was not copied"
[[ $said == "in run"$'\n'"arguments: "$'\n'"$(cat "$source_root/data/QUARN.DAT")" ]] ||
  fail "the first run's program saw: $said"
[[ ! -s $work/errors ]] || fail "the first run said: $(cat "$work/errors")"
cmp -s "$run_dir/QUARN.MUS" "$source_root/data/QUARN.MUS" || fail "the song was not copied"

# An edited description is kept and read, and the run says it kept it.
printf '%s\n' "$edited" >"$run_dir/QUARN.DAT"
said=$(run_script --version) || fail "the run with an edited QUARN.DAT failed"
[[ $(cat "$run_dir/QUARN.DAT") == "$edited" ]] || fail "the edited QUARN.DAT was overwritten"
[[ $said == "in run"$'\n'"arguments: --version"$'\n'"$edited" ]] || fail "the program saw: $said"
grep -q "keeping your build/run/QUARN.DAT" "$work/errors" || fail "no word of the kept QUARN.DAT: $(cat "$work/errors")"

# The program matches the name without regard to case: a quarn.dat is the
# description, and no second one is put beside it.
rm "$run_dir/QUARN.DAT"
printf '%s\n' "$edited" >"$run_dir/quarn.dat"
run_script >/dev/null || fail "the run with quarn.dat failed"
[[ ! -e $run_dir/QUARN.DAT ]] || fail "QUARN.DAT was copied beside an edited quarn.dat"
[[ $(cat "$run_dir/quarn.dat") == "$edited" ]] || fail "the edited quarn.dat was changed"

# The shipped description, unchanged, is kept without a word.
rm "$run_dir/quarn.dat"
cp "$source_root/data/QUARN.DAT" "$run_dir/QUARN.DAT"
run_script >/dev/null || fail "the run with the shipped QUARN.DAT failed"
[[ ! -s $work/errors ]] || fail "a run with the shipped QUARN.DAT said: $(cat "$work/errors")"

[[ $failures -eq 0 ]] && echo "scripts/run keeps an edited QUARN.DAT"
exit $((failures > 0))
