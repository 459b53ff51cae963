#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   sanitize  address + undefined-behaviour sanitizer build in build-asan/ and every test;
#   fuzz      clang libFuzzer build in build-fuzz/; every fuzz target runs over its seed corpus, the
#             sample feeds and the real-world documents in ../shared/corpus when that folder exists,
#             then over a few thousand mutated inputs;
#   bench     Release build of the benchmarks without a window in build/ and a tiny run of the reading one
#             (figures only).
# Two more stages run only when named: release, the Release build in build/ and every test; package, the
# Debian package (cpack -G DEB) from a hardened Release build in build-package/, checked by
# scripts/check-package.sh. The tests run once by default, in the sanitizer build, which is optimised as
# a release is.
# Before the stages, a check that no Qt header is included below the window's folders (Platform/ but its
# programs, the store, feed and network code, the command line).
# With no argument the first three run; name stages to run only those (scripts/test.sh release fuzz).
# FEEDVOLTA_BUILD_DIR renames the build folders (default build: build/, build-asan/, build-fuzz/).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"

stages=("$@")
if ((${#stages[@]} == 0)); then
    stages=(sanitize fuzz bench)
fi

scripts/ensure-packages.sh

# The window's tests draw on Qt's offscreen platform: no display is needed.
export QT_QPA_PLATFORM=offscreen

check_layers() {
    local found
    # The platform's own programs (notification service, Today host) are programs like the window; qtipc
    # serves their local sockets and the window's.
    found="$(grep -rnE --exclude-dir=notifyservice --exclude-dir=todayhost --exclude-dir=qtipc \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z0-9]+|Qt[A-Za-z0-9]*/[^>"]*)[>"]' \
        Platform Application/store Application/feed Application/net Cli || true)"
    if [[ -n "$found" ]]; then
        echo "Qt headers below Application/ui, view and dialogs:" >&2
        echo "$found" >&2
        return 1
    fi
    echo "== layers: no Qt header below the window's folders"
}
check_layers

# The window's rooms use only the rooms below them (docs/architecture.md): the frame every room, panes
# and refresh the common room, common none.
check_rooms() {
    local found
    found="$(grep -rnE '#[[:space:]]*include[[:space:]]*"ui/(frame|panes|refresh)/' Application/ui/common || true)"
    found+="$(grep -rnE '#[[:space:]]*include[[:space:]]*"ui/(frame|refresh)/' Application/ui/panes || true)"
    found+="$(grep -rnE '#[[:space:]]*include[[:space:]]*"ui/(frame|panes)/' Application/ui/refresh || true)"
    if [[ -n "$found" ]]; then
        echo "A room of the window includes a room above it or beside it:" >&2
        echo "$found" >&2
        return 1
    fi
    echo "== rooms: panes and refresh use common only"
}
check_rooms

jobs=2
# Each library and test suite compiles as a few unity sources: on two cores a build from nothing takes a
# third of the time. ccache keeps what was compiled for the next run, from any clone (paths are taken
# relative to the clone's root).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build_options=(-G Ninja -DCMAKE_UNITY_BUILD=ON)
if command -v ccache >/dev/null; then
    build_options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
fuzz_runs=5000
fuzz_seconds=15
shared_corpus="$root/../shared/corpus"
build="${FEEDVOLTA_BUILD_DIR:-build}"

stage_release() {
    echo "== Release build and tests"
    cmake -S . -B "$build" "${build_options[@]}" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build" -j "$jobs"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --no-tests=error
}

stage_bench() {
    echo "== Reading benchmark, small document (figures only)"
    cmake -S . -B "$build" "${build_options[@]}" -DCMAKE_BUILD_TYPE=Release
    # The benchmarks without a window are built too, so that none of them stops compiling unseen.
    cmake --build "$build" -j "$jobs" --target fv_reading_bench fv_catalogue_bench fv_search_bench
    "$build/bench/fv_reading_bench" --items 2000 --runs 1
}

stage_package() {
    echo "== Debian package and its checks"
    scripts/ensure-packages.sh scripts/package-debian-packages.txt
    # Debian's hardening flags, as a package built by Debian's own tools gets them (the programs are
    # stripped into the package, so no debugging data is compiled).
    local flags=(env DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --get)
    cmake -S . -B "$build-package" "${build_options[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DFEEDVOLTA_TESTS=OFF -DFEEDVOLTA_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="$("${flags[@]}" CPPFLAGS) $("${flags[@]}" CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$("${flags[@]}" LDFLAGS)" -DCMAKE_MODULE_LINKER_FLAGS="$("${flags[@]}" LDFLAGS)" \
        -DCMAKE_SHARED_LINKER_FLAGS="$("${flags[@]}" LDFLAGS)"
    cmake --build "$build-package" -j "$jobs"
    rm -f "$build-package"/*.deb
    (cd "$build-package" && cpack -G DEB)
    scripts/check-package.sh "$build-package"/*.deb
}

stage_sanitize() {
    echo "== Sanitizer build (address, undefined) and tests"
    # Line tables are all the sanitizers' reports need, and compile much faster than full debug data.
    cmake -S . -B "$build-asan" "${build_options[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DFEEDVOLTA_SANITIZE=ON
    cmake --build "$build-asan" -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "$build-asan" --output-on-failure -j "$jobs" --no-tests=error
}

# The documents beyond its seed corpus that one fuzz target is run over, NUL-separated: for the feed
# targets the sample feeds of the tests; for every target the whole of ../shared/corpus when present,
# whatever each file holds, since a parser must survive any file it is handed. Files named on libFuzzer's
# command line run whole, with no length cut.
extra_corpus_files() {
    local target="$1"
    case "$target" in
    fuzz_rss | fuzz_rdf | fuzz_atom | fuzz_scanner | fuzz_pages)
        find tests/fixtures/feeds -type f -name '*.xml' -print0
        ;;
    esac
    if [[ -d "$shared_corpus" ]]; then
        find "$shared_corpus" -type f -print0
    fi
}

stage_fuzz() {
    echo "== Fuzz build (clang, libFuzzer)"
    cmake -S . -B "$build-fuzz" "${build_options[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DFEEDVOLTA_FUZZ=ON -DFEEDVOLTA_TESTS=OFF
    local targets=() source
    for source in fuzz/fuzz_*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
    cmake --build "$build-fuzz" -j "$jobs" --target "${targets[@]}"

    # Undefined behaviour stops a fuzz target as a crash does.
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    local logs="$build-fuzz/logs" artifacts="$build-fuzz/artifacts"
    mkdir -p "$logs" "$artifacts"
    local passed=0 failed=0 target binary seeds work log
    for target in "${targets[@]}"; do
        binary="$build-fuzz/fuzz/$target"
        seeds="tests/fixtures/fuzz/$target"
        log="$logs/$target.log"
        local files=() seed_dirs=()
        if [[ -d "$seeds" ]]; then
            seed_dirs=("$seeds")
            mapfile -d '' -t files < <(find "$seeds" -type f -print0)
        fi
        mapfile -d '' -t -O "${#files[@]}" files < <(extra_corpus_files "$target")
        if ((${#files[@]} == 0)); then
            echo "$target: FAILED (no seed corpus in $seeds)"
            failed=$((failed + 1))
            continue
        fi

        work="$(mktemp -d)"
        local ok=1
        # Each corpus file once, then mutated inputs from a fixed seed, so that a run can be repeated. A
        # crash, undefined behaviour, a leak, a hang of 25 s or more than 2 GB fails the target, and
        # libFuzzer leaves the input in the artifacts folder.
        local options=(-timeout=25 -rss_limit_mb=2048 -artifact_prefix="$artifacts/$target-")
        if ! "$binary" "${options[@]}" "${files[@]}" >"$log" 2>&1; then
            ok=0
        elif ! "$binary" "${options[@]}" -runs="$fuzz_runs" -max_total_time="$fuzz_seconds" \
            -seed=1 -print_final_stats=1 "$work" "${seed_dirs[@]}" >>"$log" 2>&1; then
            ok=0
        fi
        rm -rf "$work"

        if ((ok)); then
            passed=$((passed + 1))
            echo "$target: ${#files[@]} corpus files, then $(grep -o 'Done [0-9]* runs' "$log" | tail -1 | cut -d' ' -f2) runs: ok"
        else
            failed=$((failed + 1))
            echo "$target: FAILED (log: $build-fuzz/logs/$target.log)"
            tail -n 40 "$log"
        fi
    done
    echo "fuzz: $passed passed, $failed failed"
    ((failed == 0))
}

for stage in "${stages[@]}"; do
    started=$SECONDS
    case "$stage" in
    release) stage_release ;;
    sanitize) stage_sanitize ;;
    fuzz) stage_fuzz ;;
    bench) stage_bench ;;
    package) stage_package ;;
    *)
        echo "unknown stage: $stage (sanitize, fuzz, bench, release, package)" >&2
        exit 2
        ;;
    esac
    echo "== $stage: $((SECONDS - started)) s"
done
# Reached only when every stage passed: a failing stage ends the script with its status.
echo "stages: ${#stages[@]} passed, 0 failed"
