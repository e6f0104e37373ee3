#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs the whole test suite twice,
# once as built for release and once under AddressSanitizer and UndefinedBehaviorSanitizer,
# then builds the libraries with clang and runs a short check of that build.
#   tools/test.sh               all three
#   tools/test.sh --quick       the plain run only (for a developer's edit loop)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "usage: tools/test.sh [--quick]" >&2; exit 2 ;;
  esac
done

bash tools/setup.sh
jobs=$(nproc)

# Our metafiles are played by wine's GDI too and must come out as we draw them. The
# oracle lives beside the repository (../shared); its work folder stays in /tmp.
if [ -z "${KORVA_EMF_ORACLE:-}" ]; then
  KORVA_EMF_ORACLE=$(cd "$root/.." && pwd)/shared/tools/emf-oracle/run
fi
if [ ! -x "$KORVA_EMF_ORACLE" ]; then
  echo "test: the EMF oracle $KORVA_EMF_ORACLE is missing (set KORVA_EMF_ORACLE)" >&2
  exit 1
fi
export KORVA_EMF_ORACLE

run_suite() { # build-dir, cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900
}

echo "== build and test =="
run_suite build
if [ "$quick" -eq 0 ]; then
  echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer =="
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -DKORVA_SANITIZE=ON -DKORVA_BENCH=OFF
  echo "== build with clang: the libraries, the examples, the server tests and a consumer =="
  CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVA_BENCH=OFF >/dev/null
  cmake --build build-clang -j "$jobs" --target korva_libraries korva_quickstart korva-planner \
    server_tests
  env KORVA_SOURCE_DIR="$root" KORVA_BACKEND=headless build-clang/bin/server_tests --gtest_brief=1
  ctest --test-dir build-clang --output-on-failure -R '^(example\.quickstart|consumer\.(install|subproject))$'
fi
