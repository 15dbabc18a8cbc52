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
# runs, its arguments and the driver description it would read, and says on
# standard error that it ran; a build says what ninja says. A build fails
# while fail-build exists beside the stub.
if [[ $1 == -S ]]; then
  mkdir -p "$4"
  echo "-- Configuring done"
elif [[ $1 == --build ]]; then
  if [[ -e $(dirname "$0")/fail-build ]]; then
    echo "FAILED: quarn-appgen"
    exit 1
  fi
  if [[ -e $2/quarn-appgen ]]; then
    echo "ninja: no work to do."
    exit 0
  fi
  echo "[1/1] Linking CXX executable quarn-appgen"
  echo "the song's sound font" >"$2/QUARN.SF2"
  cat >"$2/quarn-appgen" <<'PROGRAM'
#!/usr/bin/env bash
echo "in $(basename "$PWD")"
echo "arguments: $*"
cat "$(find . -maxdepth 1 -iname QUARN.DAT -print -quit)"
echo "the program ran" >&2
exit 3
PROGRAM
  chmod +x "$2/quarn-appgen"
fi
STUB
chmod +x "$work/root/scripts/install-packages" "$work/bin/cmake"
run_dir=$work/root/build/run
edited=$'QUARN MIDI DRIVER 1.00\noutput = file out.wav'

run_script() {
  local status=0
  PATH="$work/bin:$PATH" "$work/root/scripts/run" "$@" 2>"$work/errors" || status=$?
  [[ $status -eq 3 ]] || { echo "scripts/run ended with $status, not the program's 3" >&2; return 1; }
}

# A first run: the shipped description is copied, silently.
said=$(run_script) || fail "the first run failed: $(cat "$work/errors")"
cmp -s "$run_dir/QUARN.DAT" "$source_root/data/QUARN.DAT" || fail "the shipped QUARN.DAT was not copied"
[[ $said == "in run"$'\n'"arguments: "$'\n'"$(cat "$source_root/data/QUARN.DAT")" ]] ||
  fail "the first run's program saw: $said"
[[ $(cat "$work/errors") == "[1/1] Linking CXX executable quarn-appgen"$'\n'"the program ran" ]] ||
  fail "the first run, which built the program, said: $(cat "$work/errors")"
cmp -s "$run_dir/QUARN.MUS" "$source_root/data/QUARN.MUS" || fail "the song was not copied"
cmp -s "$run_dir/QUARN.SF2" "$work/root/build/QUARN.SF2" || fail "the song's sound font was not copied"

# With nothing to build, only the program speaks.
run_script >/dev/null || fail "the second run failed"
[[ $(cat "$work/errors") == "the program ran" ]] || fail "a run with nothing to build said: $(cat "$work/errors")"

# A build that fails shows what the build said, and the program is not run.
touch "$work/bin/fail-build"
status=0
PATH="$work/bin:$PATH" "$work/root/scripts/run" >/dev/null 2>"$work/errors" || status=$?
rm "$work/bin/fail-build"
[[ $status -eq 1 ]] || fail "a failed build ended with status $status"
grep -q "FAILED: quarn-appgen" "$work/errors" || fail "a failed build did not show the build's lines: $(cat "$work/errors")"
! grep -q "the program ran" "$work/errors" || fail "the program ran after a failed build"

# An edited description is kept and read, and the run says it kept it.
printf '%s\n' "$edited" >"$run_dir/QUARN.DAT"
said=$(run_script --version) || fail "the run with an edited QUARN.DAT failed"
[[ $(cat "$run_dir/QUARN.DAT") == "$edited" ]] || fail "the edited QUARN.DAT was overwritten"
[[ $said == "in run"$'\n'"arguments: --version"$'\n'"$edited" ]] || fail "the program saw: $said"
[[ $(tail -1 "$work/errors") == *"keeping your build/run/QUARN.DAT"* ]] ||
  fail "no word of the kept QUARN.DAT after the program ended: $(cat "$work/errors")"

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
[[ $(cat "$work/errors") == "the program ran" ]] || fail "a run with the shipped QUARN.DAT said: $(cat "$work/errors")"

[[ $failures -eq 0 ]] && echo "scripts/run keeps an edited QUARN.DAT"
exit $((failures > 0))
