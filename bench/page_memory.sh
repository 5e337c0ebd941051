#!/usr/bin/env bash
# What the operator's page costs: the packed demo launcher's idle resident
# memory with its page laid out, and the same launcher whose page cannot be
# reached (the link shows), in the same run under the same Xvfb; with
# --before LAUNCHER also a launcher built without the page view. Prints the
# growth against the goal (< 15 MB), and the launchers' stripped sizes.
# Usage: bench/page_memory.sh [--before LAUNCHER] [runs]   (after scripts/test built build/)
set -euo pipefail
cd "$(dirname "$0")/.."
before=
if [ "${1:-}" = --before ]; then
    before=$(realpath "$2")
    shift 2
fi
runs=${1:-3}
bin=build/bin
for t in "$bin/launcher" "$bin/launcher-tool" "$bin/demo-services" build/skins/demo.bin; do
    [ -f "$t" ] || { echo "page_memory.sh: build $t first" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The demo's page and account platform listen on fixed ports.
exec 9>/tmp/launcher-platform-port.lock
flock 9

# shellcheck source=bench/xvfb-env
source bench/xvfb-env
start_xvfb

"$bin/demo-services" --write-config "$work/config.json" >"$work/services.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q "demo-services: ready" "$work/services.log" && break; sleep 0.1; done
grep -q "demo-services: ready" "$work/services.log" || { cat "$work/services.log" >&2; exit 1; }

# The same skin with its page where nothing answers.
"$bin/launcher-tool" skin decompile build/skins/demo.bin >"$work/link.txt"
sed -i "s|OpenUrl = 'http://127.0.0.1:18102/news/'|OpenUrl = 'http://127.0.0.1:9/news/'|" "$work/link.txt"
grep -q "127.0.0.1:9/" "$work/link.txt" || { echo "page_memory.sh: no page address in the skin" >&2; exit 1; }
"$bin/launcher-tool" skin compile "$work/link.txt" --output "$work/link.bin" >/dev/null

pack() { # NAME LAUNCHER SKIN
    mkdir -p "$work/$1"
    "$bin/launcher-tool" pack --launcher "$2" --config "$work/config.json" --skin "$3" \
        --output "$work/$1/launcher" >/dev/null
    chmod +x "$work/$1/launcher"
}
pack page "$bin/launcher" build/skins/demo.bin
pack link "$bin/launcher" "$work/link.bin"
[ -n "$before" ] && pack before "$before" build/skins/demo.bin

# Resident memory (KiB) of a launcher five seconds after its window shows.
measure() {
    local home=$work/home-$RANDOM pid rss
    mkdir -p "$home/tmp"
    env HOME="$home" TMPDIR="$home/tmp" XDG_STATE_HOME="$home/state" \
        XDG_CONFIG_HOME="$home/config" "$1" >/dev/null 2>&1 &
    pid=$!
    xdotool search --sync --onlyvisible --name "^演示登陆器\$" >/dev/null
    sleep 5
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    grep -h "网页载入" "$home"/state/game-launcher/*.log >"$work/last-page-line" 2>/dev/null || true
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "$rss"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

kinds=(page link)
[ -n "$before" ] && kinds+=(before)
for kind in "${kinds[@]}"; do : >"$work/$kind.kib"; done
for _ in $(seq "$runs"); do
    for kind in "${kinds[@]}"; do
        measure "$work/$kind/launcher" >>"$work/$kind.kib"
        [ "$kind" = page ] && { grep -q "网页载入完成" "$work/last-page-line" ||
            { echo "page_memory.sh: the page did not load" >&2; exit 1; }; }
    done
done
page_kb=$(median <"$work/page.kib"); link_kb=$(median <"$work/link.kib")
echo "idle resident: page shown ${page_kb} KiB, link only ${link_kb} KiB," \
    "growth $(( (page_kb - link_kb) / 1024 )) MiB (goal < 15)"
stripped() { strip -o "$work/stripped" "$1" && stat -c %s "$work/stripped"; }
echo "launcher stripped: $(stripped "$bin/launcher") bytes"
if [ -n "$before" ]; then
    before_kb=$(median <"$work/before.kib")
    echo "idle resident: without the page view ${before_kb} KiB," \
        "growth $(( (page_kb - before_kb) / 1024 )) MiB (goal < 15)"
    echo "launcher stripped without the page view: $(stripped "$before") bytes"
fi
echo "(median of $runs runs each, under Xvfb $DISPLAY)"
