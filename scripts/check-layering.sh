#!/usr/bin/env bash
# Fails when an include crosses a layer the wrong way: a runtime source
# including a product header, a view-model source including QtWidgets, or a
# folder including another folder's tests (see scripts/layering.py).
#   scripts/check-layering.sh [BUILD_DIR/compile_commands.json]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exec python3 "$root/scripts/layering.py" "$root" "$@"
