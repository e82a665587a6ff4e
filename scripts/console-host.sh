#!/usr/bin/env bash
# Opens a property sheet or wizard of the console plug-in in console_host.
# With a display it shows the real window; without one it runs under
# xvfb-run, writes a screenshot of every page into
# <host folder>/screenshots/<date-time>/ and prints that folder.
# See docs/console-host.md.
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
  --tenant                 a private copy of the plug-in folder with a VZMT product.cfg
  --rbac FILE              access rights (docs/console-host.md)
  --read-only              send the read-only message to every page
  --virtual-server UID     the console of a virtual administration server
  --timing                 print the start and first-paint times
  --plugin-dir DIR         another plug-in folder (default <build>/plugin)
  --module NAME            another plug-in module in it (default vzm_console.so)
TEXT
}

PLUGIN_DIR="$BUILD/plugin"
TENANT=0
ARGS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --wizard|--task|--policy|--lang|--rbac|--virtual-server|--module)
      [ $# -ge 2 ] || { usage >&2; exit 1; }
      ARGS+=("$1" "$2"); shift 2 ;;
    --plugin-dir)
      [ $# -ge 2 ] || { usage >&2; exit 1; }
      PLUGIN_DIR="$(cd "$2" && pwd)"; shift 2 ;;
    --read-only|--timing) ARGS+=("$1"); shift ;;
    --tenant) TENANT=1; shift ;;
    -h|--help) usage; exit 0 ;;
    --) shift; ARGS+=("$@"); break ;;
    *) echo "console-host: unknown option $1" >&2; usage >&2; exit 1 ;;
  esac
done

# 1. Dependencies (xvfb and xauth among them).
bash "$ROOT/scripts/install-deps.sh"

# Qt picks xcb: the real display, or the virtual one of xvfb-run.
unset QT_QPA_PLATFORM
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

# 2. The host and the plug-in folder; ninja rebuilds only what is stale.
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
TARGETS=(console_host)
for target in plugin_folder vzm_console; do
  if ninja -C "$BUILD" -t query "$target" >/dev/null 2>&1; then
    TARGETS+=("$target")
    break
  fi
done
ninja -C "$BUILD" -j"$(nproc)" "${TARGETS[@]}"
HOST="$BUILD/bin/console_host"

# 3. The tenant edition runs from a private copy: the service manager
# refuses modules reached through links leading out of its folder.
if [ "$TENANT" -eq 1 ]; then
  COPY="$HOST_DIR/tenant-plugin"
  rm -rf "$COPY"
  mkdir -p "$COPY"
  cp -rL "$PLUGIN_DIR/." "$COPY/"
  printf '[global]\nProduct=VZMT\nVersion=5.0.0.0\n' > "$COPY/product.cfg"
  PLUGIN_DIR="$COPY"
fi

# 4. First run: the host's folder and its default files from the plug-in's
# own defaults. A plug-in that cannot give them leaves the files to start
# empty.
mkdir -p "$HOST_DIR"
if [ ! -f "$HOST_DIR/policy.params" ]; then
  echo "console-host: making the default files in $HOST_DIR"
  xvfb_prefix=()
  if [ -z "${DISPLAY:-}" ]; then xvfb_prefix=(xvfb-run -a); fi
  if ! "${xvfb_prefix[@]}" "$HOST" --plugin-dir "$PLUGIN_DIR" \
      --host-dir "$HOST_DIR" --init-defaults --no-sheet "${ARGS[@]}"; then
    echo "console-host: the plug-in's defaults could not be made (see above)" >&2
  fi
fi

# 5. The sheet: the real window with a display, screenshots without one.
if [ -n "${DISPLAY:-}" ]; then
  "$HOST" --plugin-dir "$PLUGIN_DIR" --host-dir "$HOST_DIR" "${ARGS[@]}"
  exit $?
fi
SHOTS="$HOST_DIR/screenshots/$(date +%Y%m%d-%H%M%S)"
status=0
xvfb-run -a "$HOST" --plugin-dir "$PLUGIN_DIR" --host-dir "$HOST_DIR" \
  --screenshots "$SHOTS" "${ARGS[@]}" || status=$?
if [ -d "$SHOTS" ]; then
  echo "console-host: screenshots in $SHOTS"
else
  echo "console-host: no screenshots (the host ended with exit $status)" >&2
fi
exit $status
