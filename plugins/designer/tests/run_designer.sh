#!/bin/sh
# run_designer.sh <designer> <screen grab> <plugins folder> <run name> <form>...
# Runs under xvfb-run: starts Qt Designer on the forms with the plug-in
# folder's "plugins" on its plug-in path, waits for the six designer plug-ins
# to load and for the screen to settle, takes a screenshot (designer.png),
# ends Designer by its process id and checks its log (designer.log). Both
# files, and Designer's home, are in a temporary folder removed at the end,
# or in $VZM_SCREENSHOTS_DIR/<run name> when that variable is set.
set -u
designer=$1
grab=$2
plugins=$3
name=$4
shift 4

if [ -n "${VZM_SCREENSHOTS_DIR:-}" ]; then
    out="$VZM_SCREENSHOTS_DIR/$name"
else
    out="$(mktemp -d "${TMPDIR:-/tmp}/vzm-$name-XXXXXX")" || exit 1
    trap 'rm -rf "$out"' EXIT
fi
libraries="lockbox_designer buttonedit_designer labelplus_designer animimage_designer
textedit_designer spinplus_designer"

rm -rf "$out"
mkdir -p "$out/home" "$out/runtime"
chmod 700 "$out/runtime"
log="$out/designer.log"
# Designer's widget box with the standard groups closed, so that the group
# "Custom Widgets" shows without scrolling.
mkdir -p "$out/home/.config/QtProject"
cat >"$out/home/.config/QtProject/Designer.conf" <<'CONF'
[WidgetBox]
Closed%20categories=Layouts, Spacers, Buttons, Item Views (Model-Based), Item Widgets (Item-Based), Containers, Input Widgets, Display Widgets
CONF
# A private home keeps Designer's settings out of the user's.
HOME="$out/home" XDG_RUNTIME_DIR="$out/runtime" QT_QPA_PLATFORM=xcb \
    QT_PLUGIN_PATH="$plugins" QT_DEBUG_PLUGINS=1 "$designer" -qwindowgeometry 1400x1000+0+0 "$@" \
    >"$log" 2>&1 &
pid=$!

loaded() {
    count=0
    for library in $libraries; do
        grep -qF "loaded library \"$plugins/designer/$library.so\"" "$log" && count=$((count + 1))
    done
    echo $count
}
waited=0
while [ "$(loaded)" -lt 6 ] && [ $waited -lt 240 ] && kill -0 $pid 2>/dev/null; do
    sleep 0.5
    waited=$((waited + 1))
done
# Designer opens the forms and paints them after the plug-ins load: grab,
# half a second apart, until a grab is the picture of one of the eight
# before it. The form's spinner turns through its eight frames for as long
# as Designer runs, so on a busy machine two grabs in a row seldom agree;
# of nine grabs of a settled screen two always do.
shot() {
    HOME="$out/home" XDG_RUNTIME_DIR="$out/runtime" QT_QPA_PLATFORM=xcb "$grab" "$1"
}
grabbed=1
waited=0
while [ $waited -lt 120 ] && kill -0 $pid 2>/dev/null; do
    shot "$out/designer.png" || break
    for earlier in "$out"/earlier-*.png; do
        if [ -f "$earlier" ] && cmp -s "$earlier" "$out/designer.png"; then
            grabbed=0
        fi
    done
    [ $grabbed -eq 0 ] && break
    cp "$out/designer.png" "$out/earlier-$((waited % 8)).png"
    sleep 0.5
    waited=$((waited + 1))
done
rm -f "$out"/earlier-*.png
kill $pid 2>/dev/null
wait $pid 2>/dev/null

status=0
for library in $libraries; do
    path="$plugins/designer/$library.so"
    if ! grep -qF "loaded library \"$path\"" "$log"; then
        echo "Designer did not load $path"
        status=1
    fi
    if grep -F "$path" "$log" | grep -qiE "cannot|error|fail"; then
        echo "Designer reported an error for $path:"
        grep -F "$path" "$log" | grep -iE "cannot|error|fail"
        status=1
    fi
done
if [ $grabbed -ne 0 ]; then
    echo "no settled screenshot"
    status=1
fi
if [ $status -ne 0 ]; then
    echo "--- designer.log"
    cat "$log"
fi
exit $status
