#!/usr/bin/env bash
# Start-up of the packed demo launcher against a bare Qt Widgets window, in
# the same run under the same Xvfb: time until the window is mapped and
# resident memory once idle. Prints both ratios (goals: <= 1.5x and <= 2x).
# Usage: bench/startup.sh [--windows] [runs]   (after scripts/test built build/)
# --windows: the packed launcher.exe and a bare static Qt window .exe, both
# under Wine (after scripts/test --windows built build-windows/).
set -euo pipefail
cd "$(dirname "$0")/.."
wine=()
launcher_build=build/bin/launcher
bare=build/bin/bare_window
packed=launcher
if [ "${1:-}" = --windows ]; then
    shift
    source scripts/windows-env
    windows_wine_ready
    wine=(wine)
    launcher_build=build-windows/bin/launcher.exe
    bare=build-windows/bin/bare_window.exe
    packed=launcher.exe
fi
runs=${1:-5}
bin=build/bin
for t in "$launcher_build" "$bare" "$bin/launcher-tool" "$bin/demo-services"; do
    [ -f "$t" ] || { echo "startup.sh: build $t first" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=bench/xvfb-env
source bench/xvfb-env
start_xvfb

base=$((30000 + RANDOM % 20000))
"$bin/demo-services" --base-port "$base" --write-config "$work/config.json" >"$work/services.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q "demo-services: ready" "$work/services.log" && break; sleep 0.1; done
mkdir -p "$work/launcher" "$work/home" "$work/tmp"
"$bin/launcher-tool" pack --launcher "$launcher_build" --config "$work/config.json" \
    --skin build/skins/demo.bin --output "$work/launcher/$packed" >/dev/null
chmod +x "$work/launcher/$packed"

# Milliseconds from start until a visible window titled $1 exists; then the
# resident memory (KiB) after two idle seconds. Prints "ms kib".
measure() {
    local title=$1; shift
    local start end pid
    start=$(date +%s%N)
    env HOME="$work/home" TMPDIR="$work/tmp" XDG_STATE_HOME="$work/home/state" "$@" >/dev/null 2>&1 &
    pid=$!
    xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null
    end=$(date +%s%N)
    sleep 2
    local rss
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "$(( (end - start) / 1000000 )) $rss"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: >"$work/bare"; : >"$work/ours"
for _ in $(seq "$runs"); do
    measure bare-window "${wine[@]}" "$bare" >>"$work/bare"
    measure 演示登陆器 "${wine[@]}" "$work/launcher/$packed" >>"$work/ours"
done
bare_ms=$(cut -d' ' -f1 "$work/bare" | median); ours_ms=$(cut -d' ' -f1 "$work/ours" | median)
bare_kb=$(cut -d' ' -f2 "$work/bare" | median); ours_kb=$(cut -d' ' -f2 "$work/ours" | median)
echo "window mapped:   launcher ${ours_ms} ms, bare window ${bare_ms} ms, ratio $(awk "BEGIN {printf \"%.2f\", $ours_ms/$bare_ms}") (goal <= 1.5)"
echo "idle resident:   launcher ${ours_kb} KiB, bare window ${bare_kb} KiB, ratio $(awk "BEGIN {printf \"%.2f\", $ours_kb/$bare_kb}") (goal <= 2)"
echo "(median of $runs runs each, alternating, under Xvfb $DISPLAY${wine:+ and Wine})"
