#!/bin/sh
# check_exports.sh <nm> <plug-in library> <widget class>
# The dynamic symbol table of a designer plug-in: the two C exports of Qt's
# plug-in loader and the widget class, nothing of the plug-in class and
# nothing else.
set -eu
nm=$1
library=$2
widget=$3
symbols=$("$nm" -D --defined-only -C "$library" | cut -d' ' -f3-)
status=0
for wanted in qt_plugin_instance qt_plugin_query_metadata "${widget}::staticMetaObject" \
    "${widget}::${widget}(QWidget*)" "${widget}::~${widget}()" "vtable for ${widget}"; do
    if ! printf '%s\n' "$symbols" | grep -qxF "$wanted"; then
        echo "missing export: $wanted"
        status=1
    fi
done
unexpected=$(printf '%s\n' "$symbols" |
    grep -vxE "qt_plugin_instance|qt_plugin_query_metadata|__bss_start|_edata|_end" |
    grep -vE "(^|[ :])${widget}(::|$|\()" || true)
plugin=$(printf '%s\n' "$symbols" | grep -F "${widget}Plugin" || true)
if [ -n "$unexpected$plugin" ]; then
    echo "unexpected exports:"
    printf '%s\n' "$unexpected" "$plugin"
    status=1
fi
exit $status
