#!/usr/bin/env bash
# Installs what is missing, builds Quorvex, its stand-in host and the tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs the whole suite: unit and
# widget tests, and every example scenario through the host program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" "$here/build-tests" -DQUORVEX_SANITIZE=ON -DQUORVEX_BENCH=OFF
cd "$here/build-tests"
ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)"
