#!/usr/bin/env bash
# Opens a property sheet or wizard of the console plug-in in console_host.
# With a display it shows the real window; without one it starts a virtual
# display of its own, writes a screenshot of every page into a folder of
# this run, <host folder>/screenshots/<date-time>-<6 characters>/, and
# prints that folder. See docs/console-host.md.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VZM_BUILD_DIR:-$ROOT/build}"
HOST_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/vzm_console_host"

usage() {
  cat <<'TEXT'
usage: bash scripts/console-host.sh [options] [-- console_host options]
  --wizard TASKTYPE        a task wizard (--wizard policy: the policy wizard)
  --task TASKTYPE          a task's property sheet
  --policy FILE            the group policy file (default <host folder>/policy.params)
  --lang CODE              the console language (default en)
  --tenant                 the tenant edition, in <host folder>/tenant
  --rbac FILE              access rights (docs/console-host.md)
  --read-only              send the read-only message to every page
  --virtual-server UID     the console of a virtual administration server
  --timing                 print the start and first-paint times
  --cluster N              the cluster's VM state list over the generated records of
                           N machines (1 to 150000), made in the host folder first
  --plugin-dir DIR         another plug-in folder (default <build>/plugin)
  --module NAME            another plug-in module in it (default vzm_console.so)
task types: VmAllScannerTaskType VmListScannerTaskType UpdaterTaskType
  RollbackTaskType AutopatchTaskType (the tenant edition: the first two)
TEXT
}

PLUGIN_DIR="$BUILD/plugin"
TENANT=0
CLUSTER=""
ARGS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --wizard|--task|--policy|--lang|--rbac|--virtual-server|--module)
      [ $# -ge 2 ] || { usage >&2; exit 1; }
      ARGS+=("$1" "$2"); shift 2 ;;
    --plugin-dir)
      [ $# -ge 2 ] || { usage >&2; exit 1; }
      [ -d "$2" ] || { echo "console-host: no folder $2" >&2; exit 1; }
      PLUGIN_DIR="$(cd "$2" && pwd)"; shift 2 ;;
    --cluster)
      [ $# -ge 2 ] || { usage >&2; exit 1; }
      # The host's own check names its option (--make-vm-records): this
      # one names the option given here.
      if ! [[ "$2" =~ ^[0-9]{1,6}$ ]] || [ "$2" -lt 1 ] || [ "$2" -gt 150000 ]; then
        echo "console-host: --cluster takes a number of machines from 1 to 150000, not $2" >&2
        exit 1
      fi
      CLUSTER="$2"; ARGS+=(--configurator 12); shift 2 ;;
    --read-only|--timing) ARGS+=("$1"); shift ;;
    --tenant) TENANT=1; shift ;;
    -h|--help) usage; exit 0 ;;
    --) shift; ARGS+=("$@"); break ;;
    *) echo "console-host: unknown option $1" >&2; usage >&2; exit 1 ;;
  esac
done

# Everything this run starts or makes for itself goes when it ends, however
# it ends: the virtual display, the tenant copy, the runtime folder.
SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/vzm-console-host.XXXXXX")"
HOST_PID=""
XVFB_PID=""
clean_up() {
  # A host still running (the script was stopped) goes before its display.
  if [ -n "$HOST_PID" ]; then
    kill "$HOST_PID" 2>/dev/null || true
    wait "$HOST_PID" 2>/dev/null || true
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$SCRATCH"
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# 1. Dependencies (xvfb and xauth among them).
bash "$ROOT/scripts/install-deps.sh"

# Qt picks xcb: the real display, or the virtual one below.
unset QT_QPA_PLATFORM
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$SCRATCH/runtime"
  export XDG_RUNTIME_DIR="$SCRATCH/runtime"
fi

# 2. The host and the plug-in folder; ninja rebuilds only what is stale.
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# The stand-in integration server too, for connecting by hand
# (docs/console-host.md).
TARGETS=(console_host intaro_server_program)
for target in plugin_folder vzm_console; do
  if ninja -C "$BUILD" -t query "$target" >/dev/null 2>&1; then
    TARGETS+=("$target")
    break
  fi
done
ninja -C "$BUILD" -j"${VZM_JOBS:-$(nproc)}" "${TARGETS[@]}"
HOST="$BUILD/bin/console_host"

# 3. The tenant edition runs from a copy of this run's own (the service
# manager refuses modules reached through links leading out of its folder)
# and keeps its files apart: its policy names another product.
if [ "$TENANT" -eq 1 ]; then
  mkdir "$SCRATCH/tenant-plugin"
  cp -rL "$PLUGIN_DIR/." "$SCRATCH/tenant-plugin/"
  printf '[global]\nProduct=VZMT\nVersion=5.0.0.0\n' > "$SCRATCH/tenant-plugin/product.cfg"
  PLUGIN_DIR="$SCRATCH/tenant-plugin"
  HOST_DIR="$HOST_DIR/tenant"
fi
mkdir -p "$HOST_DIR"
# The cluster page's files: the records, the security VMs, the context.
if [ -n "$CLUSTER" ]; then
  "$HOST" --host-dir "$HOST_DIR" --make-vm-records "$CLUSTER"
fi

# 4. The sheet: the real window with a display. The host makes the default
# files the run opens from the plug-in's own defaults when they are missing.
# Its temporary files (the scratch copies of the files it edits) go with
# this run's folder too.
COMMAND=(env TMPDIR="$SCRATCH" "$HOST" --plugin-dir "$PLUGIN_DIR" --host-dir "$HOST_DIR"
  --init-defaults)
if [ -n "${DISPLAY:-}" ]; then
  status=0
  "${COMMAND[@]}" "${ARGS[@]}" || status=$?
  exit $status
fi

# 5. Without a display: a virtual one of our own, chosen by the server
# (-displayfd), so that parallel runs never share one, and open only to
# holders of this run's cookie.
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
export XAUTHORITY="$SCRATCH/Xauthority"
: > "$XAUTHORITY"
xauth -q add :0 MIT-MAGIC-COOKIE-1 "$cookie"
# The file exists before the server starts: the background redirect below
# may open it only after the loop first reads it.
: > "$SCRATCH/display"
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1280x1024x24 \
  3> "$SCRATCH/display" 2> "$SCRATCH/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do
  # The server writes the number and a newline once it takes clients.
  if [ "$(wc -l < "$SCRATCH/display")" -ge 1 ]; then break; fi
  if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
  sleep 0.1
done
number="$(head -n 1 "$SCRATCH/display" 2>/dev/null || true)"
if [ -z "$number" ]; then
  echo "console-host: the virtual display did not start:" >&2
  cat "$SCRATCH/xvfb.log" >&2
  exit 1
fi
xauth -q add ":$number" MIT-MAGIC-COOKIE-1 "$cookie"
export DISPLAY=":$number"

mkdir -p "$HOST_DIR/screenshots"
SHOTS="$(mktemp -d "$HOST_DIR/screenshots/$(date +%Y%m%d-%H%M%S)-XXXXXX")"
# In the background, so that a signal to the script is handled at once.
"${COMMAND[@]}" --screenshots "$SHOTS" "${ARGS[@]}" &
HOST_PID=$!
status=0
wait "$HOST_PID" || status=$?
HOST_PID=""
if [ -n "$(ls -A "$SHOTS")" ]; then
  echo "console-host: screenshots in $SHOTS"
else
  rmdir "$SHOTS"
  echo "console-host: no screenshots (the host ended with exit $status)" >&2
fi
exit $status
