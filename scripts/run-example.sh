#!/usr/bin/env bash
# Installs what is missing, builds Quorvex and its stand-in host, and runs the example
# scenario through the plug-in: meshes, pictures and a report land in out/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" "$here/build" -DQUORVEX_TESTS=OFF -DQUORVEX_BENCH=OFF
mkdir -p "$here/out"
QT_QPA_PLATFORM=offscreen "$here/build/bin/quorvex-host" \
  --scenario "$here/examples/demo.json" --out "$here/out" --report "$here/out/report.json"
echo "Results in $here/out:"
ls -1 "$here/out"
