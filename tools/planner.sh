#!/usr/bin/env bash
# The planner in one command: installs what is missing (tools/setup.sh), builds the planner
# into build/ and starts it. With a display it opens its window; without one it writes
# today's view to a PNG and a PDF and says where they are. Arguments go to the planner:
#   tools/planner.sh [--database FILE|postgresql://...] [--date YYYY-MM-DD] [--view day|week] [--render FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j "$(nproc)" --target korva-planner
exec build/bin/korva-planner "$@"
