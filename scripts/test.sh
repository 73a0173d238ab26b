#!/usr/bin/env bash
# Installs the dependencies, then builds and tests twice (plain, and with ASan+UBSan),
# runs each fuzz target for a bounded time, then builds for the cabinet's ARM boards (armhf,
# arm64) and runs their unit tests under qemu-user. Each step's time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${PD_JOBS:-$(nproc)}
export PD_JOBS=$jobs
fuzz_seconds=${FUZZ_SECONDS:-60}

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
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900)
}

sanitized_build() {
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_build "$@"
}

fuzz_build() {
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPD_FUZZ=ON
  cmake --build build/fuzz -j"$jobs"
}

fuzz_runs() {
  local fuzzer name corpus work
  shopt -s nullglob
  for fuzzer in build/fuzz/tests/fuzz/Fuzz*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    corpus=tests/fuzz/corpus/$name
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    echo "Fuzzing $name for ${fuzz_seconds}s"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
      "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=1 "$work" 2>&1 | tail -n 15
    rm -rf "$work"
  done
}

step "dependencies" bash scripts/install-deps.sh
step "plain build and tests" run_build build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "sanitizer build and tests" sanitized_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DPD_SANITIZE=ON
step "fuzz build" fuzz_build
step "fuzz runs" fuzz_runs
step "armhf build and unit tests (qemu)" bash scripts/cross-test.sh armhf
step "arm64 build and unit tests (qemu)" bash scripts/cross-test.sh arm64

echo "Time of each step:"
printf '  %s\n' "${timings[@]}"
echo "All builds and tests passed"
