#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them all with ctest on the headless platform. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="${BRINDLOW_TEST_BUILD:-$root/build/test}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDLOW_SANITIZE=ON -DBRINDLOW_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The work engine's threads, the dialog that waits for them, the pedigree walks that share kept tables and the
# gene drop's helper threads, the listings' sort thread and the selection it keeps, the preferences command that
# stops and restarts the threads and the record blocks that threads carve and keep for carving again, again under
# ThreadSanitizer (it excludes AddressSanitizer, so a build of its own).
tsan="$build-tsan"
work_tests='tst_workstress|tst_workthreads|tst_workqueue|tst_pedigreeanalysis|tst_walkinbreedingways|tst_pairfromwholevalues|tst_pedigreeanalysisengine|tst_pedigreewalkmemory|tst_waitworkcompletedialog|tst_genedropthreads|tst_preferencescommand|tst_recordmemoryblocks|tst_statistics|tst_recordsummarymodels|tst_listingselection'
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLOW_TSAN=ON -DBRINDLOW_SANITIZE=OFF \
  -DBRINDLOW_BUILD_BENCH=OFF
cmake --build "$tsan" -j "$(nproc)" --target ${work_tests//|/ }
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp:print_suppressions=0"
ctest --test-dir "$tsan" --output-on-failure -R "^($work_tests)\$"
