#!/usr/bin/env bash
# Measures the package transfer and the unpacking against their yardsticks in
# one run, each side three times, alternating, and prints the medians, the
# ratios and whether each goal is met:
#   - a SIZE_MIB package from nginx on loopback: `launcher-tool download`
#     against curl, throughput and CPU time (user + system) per GiB;
#   - the downloader's peak resident memory for that package, and for a
#     package four times as large fetched while every core is kept busy;
#   - unpacking a zip of many files and the stored package: our extractor
#     against `bsdtar -xf`.
# Update items and the self-update stream over Qt Network through the same
# update tool (they share one kept connection with the update pages): one
# update item of the package's size is timed against the same curl runs, its
# install copy included; a figure, not a goal.
# Usage: bench/download_bench.sh [SIZE_MIB] (default 1024)
set -euo pipefail
cd "$(dirname "$0")/.."
size_mib=${1:-1024}
runs=3

scripts/setup
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target launcher-tool unpack-bench >/dev/null
tool=$PWD/build/bin/launcher-tool
unpack=$PWD/build/bin/unpack-bench

work=$(mktemp -d)
nginx_pid=
load_pids=()
cleanup() {
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
    for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/{www/pkg,www/big,logs,curl}

echo "bench: preparing a ${size_mib} MiB package, one four times as large and a zip of many files"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/big.bin"
(cd "$work" && bsdtar --format zip --options zip:compression=store -cf www/pkg/mod_fgvq.zip big.bin)
cat "$work/big.bin" "$work/big.bin" "$work/big.bin" "$work/big.bin" >"$work/big4.bin"
rm "$work/big.bin"
(cd "$work" && bsdtar --format zip --options zip:compression=store -cf www/big/mod_fgvq.zip big4.bin)
rm "$work/big4.bin"
for folder in pkg big; do echo '{"version": "1"}' >"$work/www/$folder/mod_fgvq_version.txt"; done
python3 - "$work/many" <<'PY'
import base64, os, random, sys
random.seed(7)
for d in range(1, 41):
    folder = os.path.join(sys.argv[1], f"dir{d}")
    os.makedirs(folder)
    for f in range(1, 101):
        with open(os.path.join(folder, f"file{f}.txt"), "wb") as out:
            out.write(base64.b64encode(os.urandom(random.randint(4096, 20480))))
PY
(cd "$work" && bsdtar --format zip -cf many.zip many)
rm -rf "$work/many"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
nginx=$(command -v nginx || echo /usr/sbin/nginx)
cat >"$work/nginx.conf" <<CONF
daemon off; master_process off; worker_processes 1;
pid $work/logs/nginx.pid; error_log $work/logs/error.log;
events { worker_connections 64; }
http {
  default_type application/octet-stream; access_log off; sendfile on;
  client_body_temp_path $work/logs/b; proxy_temp_path $work/logs/p; fastcgi_temp_path $work/logs/f;
  uwsgi_temp_path $work/logs/u; scgi_temp_path $work/logs/s;
  server {
    listen 127.0.0.1:$port; root $work/www;
    location = /gw { default_type text/plain; return 200 '{"data":["http://127.0.0.1:$port/gsl/main/mod.json"]}'; }
    location = /gw-big { default_type text/plain; return 200 '{"data":["http://127.0.0.1:$port/gsl/big/mod.json"]}'; }
    location /gsl/main/ { default_type application/json;
      return 200 '{"resVer":"","modData":[{"srvlist":"http://127.0.0.1:$port/none","winURL":"http://127.0.0.1:$port/pkg/"}]}'; }
    location /gsl/big/ { default_type application/json;
      return 200 '{"resVer":"","modData":[{"srvlist":"http://127.0.0.1:$port/none","winURL":"http://127.0.0.1:$port/big/"}]}'; }
  }
}
CONF
"$nginx" -p "$work" -e "$work/logs/error.log" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 1 50); do curl -fs -o /dev/null "http://127.0.0.1:$port/pkg/mod_fgvq_version.txt" && break; sleep 0.1; done
for name in main big; do
    gateway=/gw
    [ "$name" = big ] && gateway=/gw-big
    echo "{\"sTitle\":\"bench\",\"sAppName\":\"Bench\",\"ServerListURL\":\"http://127.0.0.1:$port$gateway\"}" \
        >"$work/config-$name.json"
done

bytes=$(stat -c %s "$work/www/pkg/mod_fgvq.zip")
ticks=$(getconf CLK_TCK)
now() { date +%s.%N; }
calc() { echo "$*" | bc -l; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
# User + system seconds of a running process, all its threads.
cpu_of() { awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$1/stat"; }

# One curl download; sets curl_s and curl_cpu.
run_curl() {
    rm -f "$work/curl/pkg.zip"
    /usr/bin/time -f '%e %U %S' -o "$work/curl-time.txt" \
        curl -fs -o "$work/curl/pkg.zip" "http://127.0.0.1:$port/pkg/mod_fgvq.zip"
    read -r curl_s user sys <"$work/curl-time.txt"
    curl_cpu=$(calc "$user + $sys")
}

# One `launcher-tool download` of the package named by config-$1.json; sets
# ours_s and ours_cpu for the transfer (from its first download line to its
# first unpacking line) and rss_kib for the whole run.
run_ours() {
    rm -rf "$work/game" "$work/settings" "$work/fifo" "$work/tool.log"
    mkdir -p "$work/game" "$work/settings"
    mkfifo "$work/fifo"
    /usr/bin/time -f '%M' -o "$work/rss.txt" "$tool" download --config "$work/config-$1.json" \
        --game-dir "$work/game" --settings-dir "$work/settings" >"$work/fifo" &
    local time_pid=$! tool_pid= start= end= cpu_start= cpu_end= line
    while IFS= read -r line; do
        [ -n "$tool_pid" ] || tool_pid=$(pgrep -P "$time_pid" || true)
        if [ -z "$start" ] && [[ $line == *'"step":"dDownLoad"'* ]]; then
            start=$(now)
            cpu_start=$(cpu_of "$tool_pid")
        elif [ -z "$end" ] && [[ $line == *'"step":"dUnZipFile"'* ]]; then
            end=$(now)
            cpu_end=$(cpu_of "$tool_pid")
        fi
        echo "$line" >>"$work/tool.log"
    done <"$work/fifo"
    wait "$time_pid"
    if [ -z "$start" ] || [ -z "$end" ]; then
        echo "bench: the download did not run:" >&2
        cat "$work/tool.log" >&2
        exit 1
    fi
    ours_s=$(calc "$end - $start")
    ours_cpu=$(calc "$cpu_end - $cpu_start")
    rss_kib=$(cat "$work/rss.txt")
}

# One `launcher-tool update run` of an item naming the package; sets item_s and item_cpu.
echo "{\"UpdateItems\":[{\"Url\":\"http://127.0.0.1:$port/pkg/mod_fgvq.zip\",\"FileName\":\"item.bin\",\"DownType\":\"dtSystem\"}]}" \
    >"$work/items.json"
run_item() {
    rm -rf "$work/items"
    mkdir -p "$work/items"
    /usr/bin/time -f '%e %U %S' -o "$work/item-time.txt" "$tool" update run \
        --items "$work/items.json" --home "$work/items" --category system >/dev/null
    read -r item_s user sys <"$work/item-time.txt"
    item_cpu=$(calc "$user + $sys")
    cmp -s "$work/items/item.bin" "$work/www/pkg/mod_fgvq.zip" ||
        { echo "bench: the update item differs" >&2; exit 1; }
    rm -rf "$work/items"
}

curl_times=() curl_cpus=() ours_times=() ours_cpus=() item_times=() item_cpus=() rss_1=0
for run in $(seq 1 "$runs"); do
    echo "bench: transfer, run $run of $runs"
    run_curl
    curl_times+=("$curl_s") curl_cpus+=("$curl_cpu")
    run_item
    item_times+=("$item_s") item_cpus+=("$item_cpu")
    run_ours main
    ours_times+=("$ours_s") ours_cpus+=("$ours_cpu")
    [ "$rss_kib" -gt "$rss_1" ] && rss_1=$rss_kib
    cmp -s "$work/game/mod_fgvq.zip" "$work/www/pkg/mod_fgvq.zip" ||
        { echo "bench: the downloaded package differs" >&2; exit 1; }
done

echo "bench: the package four times as large, every core kept busy meanwhile"
for _ in $(seq 1 "$(nproc)"); do
    (while :; do :; done) &
    load_pids+=($!)
done
run_ours big
rss_4=$rss_kib
for pid in "${load_pids[@]}"; do kill "$pid"; done
load_pids=()
cmp -s "$work/game/mod_fgvq.zip" "$work/www/big/mod_fgvq.zip" ||
    { echo "bench: the large package differs" >&2; exit 1; }
rm -rf "$work/game" "$work/curl/pkg.zip" "$work/www/big"

# Times one unpack; sets took_s.
timed() {
    local start
    start=$(now)
    "$@"
    took_s=$(calc "$(now) - $start")
}
# Unpacks $1 three times with each program, alternating, checking the trees agree.
compare_unpack() {
    bsdtar_times=() our_unpack_times=()
    for run in $(seq 1 "$runs"); do
        rm -rf "$work/theirs" "$work/ours"
        mkdir -p "$work/theirs" "$work/ours"
        sync
        timed bsdtar -xf "$1" -C "$work/theirs"
        bsdtar_times+=("$took_s")
        sync
        timed "$unpack" "$1" "$work/ours"
        our_unpack_times+=("$took_s")
        diff -r "$work/ours" "$work/theirs" >/dev/null || { echo "bench: unpacked trees differ" >&2; exit 1; }
    done
    rm -rf "$work/theirs" "$work/ours"
}
entries=$(bsdtar -tf "$work/many.zip" | wc -l)
echo "bench: unpacking $entries entries"
compare_unpack "$work/many.zip"
many_bsdtar=$(median "${bsdtar_times[@]}") many_ours=$(median "${our_unpack_times[@]}")
echo "bench: unpacking the stored package"
compare_unpack "$work/www/pkg/mod_fgvq.zip"
stored_bsdtar=$(median "${bsdtar_times[@]}") stored_ours=$(median "${our_unpack_times[@]}")

verdict() { # verdict CONDITION
    if [ "$(calc "$1")" = 1 ]; then echo "met"; else echo "MISSED"; fi
}
gib=$(calc "$bytes / 1073741824")
curl_med=$(median "${curl_times[@]}") ours_med=$(median "${ours_times[@]}")
curl_cpu_gib=$(calc "$(median "${curl_cpus[@]}") / $gib")
ours_cpu_gib=$(calc "$(median "${ours_cpus[@]}") / $gib")
speed_ratio=$(calc "$curl_med / $ours_med")
cpu_ratio=$(calc "$ours_cpu_gib / $curl_cpu_gib")
many_ratio=$(calc "$many_ours / $many_bsdtar")
stored_ratio=$(calc "$stored_ours / $stored_bsdtar")

printf 'package: %d bytes; medians of %d alternating runs\n' "$bytes" "$runs"
printf 'curl:          %8.3f s  %8.1f MiB/s  CPU %.3f s/GiB   (runs: %s)\n' "$curl_med" \
    "$(calc "$bytes / $curl_med / 1048576")" "$curl_cpu_gib" "${curl_times[*]}"
printf 'launcher-tool: %8.3f s  %8.1f MiB/s  CPU %.3f s/GiB   (runs: %s)\n' "$ours_med" \
    "$(calc "$bytes / $ours_med / 1048576")" "$ours_cpu_gib" "${ours_times[*]}"
printf 'throughput ratio (ours / curl): %.2f   goal >= 0.9: %s\n' "$speed_ratio" \
    "$(verdict "$speed_ratio >= 0.9")"
printf 'CPU per GiB ratio (ours / curl): %.2f   goal <= 1.2: %s\n' "$cpu_ratio" \
    "$(verdict "$cpu_ratio <= 1.2")"
printf 'downloader peak resident memory: %.1f MiB (%d MiB package), %.1f MiB (%d MiB package, cores busy)   goal < 64: %s\n' \
    "$(calc "$rss_1 / 1024")" "$size_mib" "$(calc "$rss_4 / 1024")" "$((size_mib * 4))" \
    "$(verdict "$rss_1 < 65536 && $rss_4 < 65536")"
printf 'unpack %d entries: bsdtar %.3f s, ours %.3f s, ratio %.2f   goal <= 1.1: %s\n' "$entries" \
    "$many_bsdtar" "$many_ours" "$many_ratio" "$(verdict "$many_ratio <= 1.1")"
printf 'unpack the stored package: bsdtar %.3f s, ours %.3f s, ratio %.2f   goal <= 1.1: %s\n' \
    "$stored_bsdtar" "$stored_ours" "$stored_ratio" "$(verdict "$stored_ratio <= 1.1")"
item_med=$(median "${item_times[@]}")
printf 'update item (Qt Network, fetch and install; the self-update takes this path): %.3f s  %.1f MiB/s  CPU %.3f s/GiB, ratio to curl %.2f (a figure, no goal)\n' \
    "$item_med" "$(calc "$bytes / $item_med / 1048576")" \
    "$(calc "$(median "${item_cpus[@]}") / $gib")" "$(calc "$curl_med / $item_med")"
