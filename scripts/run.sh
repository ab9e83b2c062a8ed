#!/usr/bin/env bash
# Installs what is missing, builds Brindlow and its generator brindlow-simulate in Release, says where they are
# and starts Brindlow with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINDLOW_BUILD_TESTS=OFF -DBRINDLOW_BUILD_BENCH=OFF
cmake --build "$build" --target brindlow brindlow_simulate -j "$(nproc)"
program="$build/src/app/brindlow"
echo "Built: $program"
echo "Built: $build/src/app/simulation/brindlow-simulate (for example: brindlow-simulate populationSize=1000000 herd.csv)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting Brindlow on a virtual screen (xvfb-run), where its window cannot be seen; it runs until" \
       "it is closed (Ctrl+C here). To see it, run this script where DISPLAY is set (a desktop, ssh -X, or a VNC" \
       "server's display), or view the virtual screen through a VNC server such as x11vnc."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@"
fi
exec "$program" "$@"
