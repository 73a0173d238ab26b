#!/usr/bin/env bash
# Installs the dependencies, then builds and tests twice (plain, and with ASan+UBSan),
# runs each fuzz target for a bounded time, then builds for the cabinet's ARM boards (armhf,
# arm64) and runs their unit tests under qemu-user. Each step's time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${PD_JOBS:-$(nproc)}
export PD_JOBS=$jobs
fuzz_seconds=${FUZZ_SECONDS:-60}
# Each step keeps its whole output in a log in its build folder and prints a short summary, or
# what failed. Leak checking is on; it ignores only the third-party leaks tests/lsan.supp names.
lsan_options="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"

# A build log's warnings, once each.
warnings() {
  grep -E ': warning:' "$1" | sort -u || true
}

# A failed build log's errors and its last N lines: failed_build LOG N.
failed_build() {
  grep -E -A3 ': (fatal )?error:|undefined reference|CMake Error' "$1" | head -n 100 || true
  tail -n "$2" "$1"
}

# Configures and builds; prints the warnings, and on failure the errors and the log's end.
build() {
  local dir=$1; shift
  mkdir -p "$dir"
  local log=$dir/build.log
  echo "Building $dir"
  if ! { cmake -S . -B "$dir" "$@" && cmake --build "$dir" -j"$jobs"; } >"$log" 2>&1; then
    failed_build "$log" 15
    echo "FAILED: building $dir (whole output in $log)"
    return 1
  fi
  warnings "$log"
}

# Prints ctest's output without the lines of the tests that passed: the failures with their
# output, and the summary.
run_tests() {
  local dir=$1 status=0
  local log=$dir/ctest.log
  echo "Testing $dir"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900) >"$log" 2>&1 || status=$?
  grep -vE '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$|^$' "$log" ||
    true
  [ "$status" -eq 0 ] || echo "FAILED: tests of $dir (whole output in $log)"
  return "$status"
}

# Runs one fuzz target on a copy of its corpus. -close_fd_mask=3 keeps the program's own output
# out of the log; sanitizer and libFuzzer reports still reach it. Prints the final figures, or
# the report of what failed.
run_fuzzer() {
  local fuzzer=$1 status=0 first
  local name
  name=$(basename "$fuzzer")
  local corpus=tests/fuzz/corpus/$name log=build/fuzz/$name.log artifacts=build/fuzz/artifacts
  local work
  work=$(mktemp -d)
  mkdir -p "$artifacts"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "Fuzzing $name for ${fuzz_seconds}s"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 \
    LSAN_OPTIONS=$lsan_options UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=1 -close_fd_mask=3 \
    -artifact_prefix="$artifacts/$name-" "$work" >"$log" 2>&1 || status=$?
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    first=$(grep -n -m1 -E '^==[0-9]+==|runtime error:' "$log" | cut -d: -f1 || true)
    if [ -n "$first" ]; then tail -n +"$first" "$log" | head -n 200; else tail -n 40 "$log"; fi
    echo "FAILED: fuzzing $name (whole output in $log, the input in $artifacts)"
    return 1
  fi
  grep -E '^Done |^stat::(average_exec_per_sec|new_units_added|peak_rss_mb)' "$log"
}

timings=()
step() {
  local step_name=$1; shift
  local start=$SECONDS
  echo "=== $step_name"
  "$@"
  timings+=("$(printf '%-36s %4d s' "$step_name" $((SECONDS - start)))")
}

run_build() {
  local dir=$1; shift
  build "$dir" "$@"
  run_tests "$dir"
}

sanitized_build() {
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=$lsan_options \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_build "$@"
}

fuzz_build() {
  CC=clang CXX=clang++ build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPD_FUZZ=ON
}

fuzz_runs() {
  local fuzzer
  shopt -s nullglob
  for fuzzer in build/fuzz/tests/fuzz/Fuzz*; do
    [ -x "$fuzzer" ] || continue
    run_fuzzer "$fuzzer"
  done
}

# The build for an ARM board and its unit tests under qemu-user; the whole output stays in
# build/ARCH.log. Prints the warnings, what was left out and the summary, or what failed.
cross_tests() {
  local arch=$1 status=0
  local log=build/$arch.log
  mkdir -p build
  echo "Building and testing for $arch"
  bash scripts/cross-test.sh "$arch" >"$log" 2>&1 || status=$?
  warnings "$log"
  grep -E '^Left out|tests passed|tests failed|\*\*\*Failed|\*\*\*Exception|\*\*\*Timeout' "$log" || true
  if [ "$status" -ne 0 ]; then
    failed_build "$log" 40
    echo "FAILED: the $arch build or its tests (whole output in $log)"
  fi
  return "$status"
}

step "dependencies" bash scripts/install-deps.sh
step "plain build and tests" run_build build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "sanitizer build and tests" sanitized_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DPD_SANITIZE=ON
step "fuzz build" fuzz_build
step "fuzz runs" fuzz_runs
step "armhf build and unit tests (qemu)" cross_tests armhf
step "arm64 build and unit tests (qemu)" cross_tests arm64

echo "Time of each step:"
printf '  %s
' "${timings[@]}"
echo "All builds and tests passed"
