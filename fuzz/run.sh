#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz/ and runs each for N
# seconds, one after the other.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     default: 60 seconds, every target
#   JOBS=2 fuzz/run.sh ...                 compile jobs (default 1)
#
# Each target starts from the inputs kept in fuzz/corpus/<target>/ (inputs that once found
# a fault), the generated seeds and the corpus of earlier runs (build-fuzz/fuzz-corpus/).
# A failing input is written to build-fuzz/fuzz-crashes/; replay it with
#   build-fuzz/fuzz/<target> <file>
# The script exits non-zero when any target failed.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift $(( $# > 0 ? 1 : 0 ))
build="${FUZZ_BUILD_DIR:-build-fuzz}"
all=(frame_fuzz apply_command_fuzz scales_fuzz preset_file_fuzz unit_file_fuzz sim_core_fuzz link_engine_fuzz
     hid_fuzz session_fuzz preset_json_fuzz filter_file_fuzz measurement_fuzz name_text_fuzz)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

command -v clang++ >/dev/null || { echo "clang++ is needed: apt-get install clang" >&2; exit 2; }
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DMERIDA_FUZZ=ON >/dev/null || exit 2
cmake --build "$build" -j"${JOBS:-1}" --target "${targets[@]}" fuzz_seeds || exit 2
"$build/fuzz/fuzz_seeds" "$build/fuzz-seeds" || exit 2
mkdir -p "$build/fuzz-crashes"

failed=()
for t in "${targets[@]}"; do
    case "$t" in
        unit_file_fuzz) max_len=30000 ;;   # a whole unit file
        preset_json_fuzz) max_len=40000 ;; # a whole pretty-printed document
        preset_file_fuzz) max_len=2000 ;;
        *) max_len=4096 ;;
    esac
    corpus="$build/fuzz-corpus/$t"
    mkdir -p "$corpus"
    inputs=("$corpus")
    for d in "fuzz/corpus/$t" "$build/fuzz-seeds/$t"; do [ -d "$d" ] && inputs+=("$d"); done
    echo "== $t: ${seconds}s" >&2
    if ! "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" \
            -print_final_stats=1 -artifact_prefix="$build/fuzz-crashes/$t-" "${inputs[@]}" \
            >"$build/fuzz-crashes/$t.log" 2>&1; then
        echo "FAILED: $t (see $build/fuzz-crashes/$t.log)" >&2
        failed+=("$t")
    else
        grep -E '^#[0-9]+[[:space:]]+DONE' "$build/fuzz-crashes/$t.log" >&2
    fi
done

[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}" >&2; exit 1; }
echo "all ${#targets[@]} targets ran ${seconds}s without a fault" >&2
