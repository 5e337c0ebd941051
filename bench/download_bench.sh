#!/usr/bin/env bash
# Downloads a 1 GiB package from nginx on loopback with `launcher-tool download`
# and with curl, and unpacks a zip of many files with our extractor and with
# bsdtar, in the same run. Prints the throughput ratio, the unpack time ratio
# and the downloader's peak resident memory.
# Usage: bench/download_bench.sh [SIZE_MIB] (default 1024)
set -euo pipefail
cd "$(dirname "$0")/.."
size_mib=${1:-1024}

scripts/setup
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target launcher-tool unpack-bench >/dev/null
tool=$PWD/build/bin/launcher-tool
unpack=$PWD/build/bin/unpack-bench

work=$(mktemp -d)
nginx_pid=
cleanup() {
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/{www/pkg,game,settings,logs,curl,ours,theirs}

echo "bench: preparing a ${size_mib} MiB package and a zip of many files"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/big.bin"
(cd "$work" && bsdtar --format zip --options zip:compression=store -cf www/pkg/mod_fgvq.zip big.bin)
rm "$work/big.bin"
echo '{"version": "1"}' >"$work/www/pkg/mod_fgvq_version.txt"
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
    location /gsl/ { default_type application/json;
      return 200 '{"resVer":"","modData":[{"srvlist":"http://127.0.0.1:$port/none","winURL":"http://127.0.0.1:$port/pkg/"}]}'; }
  }
}
CONF
"$nginx" -p "$work" -e "$work/logs/error.log" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 1 50); do curl -fs -o /dev/null "http://127.0.0.1:$port/pkg/mod_fgvq_version.txt" && break; sleep 0.1; done
echo "{\"sTitle\":\"bench\",\"sAppName\":\"Bench\",\"ServerListURL\":\"http://127.0.0.1:$port/gw\"}" >"$work/config.json"

bytes=$(stat -c %s "$work/www/pkg/mod_fgvq.zip")
now() { date +%s.%N; }

echo "bench: curl"
start=$(now)
curl -fs -o "$work/curl/pkg.zip" "http://127.0.0.1:$port/pkg/mod_fgvq.zip"
curl_s=$(echo "$(now) - $start" | bc -l)

echo "bench: launcher-tool download"
# Each progress line is stamped as it arrives; the download ends where unpacking begins.
/usr/bin/time -f '%M' -o "$work/rss.txt" "$tool" download --config "$work/config.json" \
    --game-dir "$work/game" --settings-dir "$work/settings" |
    while IFS= read -r line; do echo "$(now) $line"; done >"$work/tool.log"
download_start=$(grep -m1 '"step":"dDownLoad"' "$work/tool.log" | cut -d' ' -f1)
download_end=$(grep -m1 '"step":"dUnZipFile"' "$work/tool.log" | cut -d' ' -f1)
if [ -z "$download_start" ] || [ -z "$download_end" ]; then
    echo "bench: the download did not run:" >&2
    cat "$work/tool.log" >&2
    exit 1
fi
ours_s=$(echo "$download_end - $download_start" | bc -l)
cmp -s "$work/game/mod_fgvq.zip" "$work/www/pkg/mod_fgvq.zip" || { echo "bench: the downloaded package differs" >&2; exit 1; }
rss_kib=$(cat "$work/rss.txt")

echo "bench: unpacking $(bsdtar -tf "$work/many.zip" | wc -l) entries"
start=$(now)
bsdtar -xf "$work/many.zip" -C "$work/theirs"
bsdtar_s=$(echo "$(now) - $start" | bc -l)
start=$(now)
"$unpack" "$work/many.zip" "$work/ours"
unpack_s=$(echo "$(now) - $start" | bc -l)
diff -r "$work/ours" "$work/theirs" >/dev/null || { echo "bench: unpacked trees differ" >&2; exit 1; }

printf 'package: %d bytes\n' "$bytes"
printf 'curl:          %8.3f s  %8.1f MiB/s\n' "$curl_s" "$(echo "$bytes / $curl_s / 1048576" | bc -l)"
printf 'launcher-tool: %8.3f s  %8.1f MiB/s\n' "$ours_s" "$(echo "$bytes / $ours_s / 1048576" | bc -l)"
printf 'throughput ratio (ours / curl): %.2f   (goal >= 0.9)\n' "$(echo "$curl_s / $ours_s" | bc -l)"
printf 'unpack: bsdtar %.3f s, ours %.3f s, ratio (ours / bsdtar): %.2f   (goal <= 1.1)\n' \
    "$bsdtar_s" "$unpack_s" "$(echo "$unpack_s / $bsdtar_s" | bc -l)"
printf 'downloader peak resident memory: %.1f MiB   (goal < 64)\n' "$(echo "$rss_kib / 1024" | bc -l)"
