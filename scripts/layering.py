#!/usr/bin/env python3
"""Checks the include rules that keep the layers apart.

1. A runtime source (component/pyx/include, component/pyx/source) includes
   only the runtime's own headers, the platform layer's (platform/win32) and
   headers from outside the project (the standard and third-party
   libraries): never a product header.
2. A view-model source includes no QtWidgets header (neither the Qt 5
   spelling <QtWidgets/...>, <QWidget>, nor the Qt 4 one <QtGui/QWidget>).
   View-model sources are every file below a "viewmodels" folder of
   vzm_console and, when a compile-commands file is given, every source
   compiled against QtCore without QtWidgets together with the project
   headers it includes.
3. No file includes another folder's tests/: a header below a tests/ folder
   belongs to the nearest folder above it that has a CMakeLists.txt (the
   folder of its target) and is for the files below that folder only. The
   top-level tests/ (the shared test support) is everyone's.

Violations that exist when a rule is introduced and that other pending work
removes are listed in scripts/layering-baseline.txt ("path: #include <x>",
one a line; a line starting with "#" is a comment). A listed violation is reported but does
not fail; a listed line that no longer occurs fails, so that the list only
shrinks.

Usage: layering.py SOURCE_DIR [COMPILE_COMMANDS_JSON]
Prints one line per violation and exits with 1 when there is any.
"""

import json
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
RUNTIME_DIRS = ("component/pyx/include/", "component/pyx/source/")
RUNTIME_ALLOWED_ROOTS = ("component/pyx/", "platform/win32/")
QT_HEADER_DIRS = (
    "/usr/include/x86_64-linux-gnu/qt5",
    "/usr/include/qt5",
)


def tracked_files(root):
    """Every file of the tree: tracked and new ones, build folders left out."""
    try:
        out = subprocess.run(
            ["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True, text=True).stdout
        files = [f for f in out.splitlines() if os.path.isfile(os.path.join(root, f))]
        if files:
            return files
    except (OSError, subprocess.CalledProcessError):
        pass
    files = []
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in names:
            files.append(os.path.normpath(os.path.join(rel, name)))
    return files


def include_roots(files):
    """The folders named "include" of the project: the public include roots."""
    roots = set()
    for f in files:
        parts = f.split("/")
        for i, part in enumerate(parts[:-1]):
            if part == "include":
                roots.add("/".join(parts[:i + 1]))
    return sorted(roots)


def includes_of(root, path):
    try:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as stream:
            for number, line in enumerate(stream, 1):
                match = INCLUDE_RE.match(line)
                if match:
                    yield number, match.group(1), match.group(2)
    except OSError:
        return


class Resolver:
    def __init__(self, files):
        self.files = set(files)
        self.roots = include_roots(files)
        self.by_suffix = {}
        for f in files:
            parts = f.split("/")
            for i in range(len(parts)):
                self.by_suffix.setdefault("/".join(parts[i:]), []).append(f)

    def resolve(self, including, quote, name):
        """The project files an include may name: the file beside the
        including one (quoted form), else the one below an include root, else
        every project file whose path ends with the name (folders added as
        include paths). Empty for headers from outside the project."""
        name = os.path.normpath(name)
        if quote == '"':
            beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
            if beside in self.files:
                return [beside]
        below_roots = [r + "/" + name for r in self.roots if r + "/" + name in self.files]
        if below_roots:
            return below_roots
        return [f for f in self.by_suffix.get(name, []) if "/" in f or f == name]


def tests_owner(path, files):
    """The folder that owns the tests/ holding `path`, or None when `path` is
    not below a tests/ folder. The top-level tests/ (the shared test
    support) is owned by the root, that is by everyone ("")."""
    parts = path.split("/")
    for i, part in enumerate(parts[:-1]):
        if part == "tests":
            for j in range(i, 0, -1):
                folder = "/".join(parts[:j])
                if folder + "/CMakeLists.txt" in files:
                    return folder
            return ""
    return None


def read_baseline(path):
    entries = []
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as stream:
            for line in stream:
                line = line.strip()
                if line and not line.startswith("#"):
                    entries.append(line)
    return entries


def qt_widgets_headers():
    names = set()
    for base in QT_HEADER_DIRS:
        folder = os.path.join(base, "QtWidgets")
        if os.path.isdir(folder):
            names.update(n for n in os.listdir(folder) if not os.path.isdir(os.path.join(folder, n)))
    return names


def is_widgets_include(name, widgets):
    if name == "QtWidgets" or name.startswith("QtWidgets/"):
        return True
    if name.startswith("QtGui/") and name[len("QtGui/"):] in widgets:
        return True
    return "/" not in name and name in widgets


def qtcore_only_sources(root, commands_path):
    """Sources compiled against QtCore and not against QtWidgets."""
    if not commands_path or not os.path.isfile(commands_path):
        return set()
    with open(commands_path, encoding="utf-8") as stream:
        commands = json.load(stream)
    root = os.path.realpath(root)
    found = set()
    for entry in commands:
        line = entry.get("command") or " ".join(entry.get("arguments", []))
        if "QtCore" in line and "QtWidgets" not in line:
            path = os.path.realpath(os.path.join(entry.get("directory", ""), entry["file"]))
            if path.startswith(root + os.sep):
                found.add(os.path.relpath(path, root))
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = argv[1]
    commands = argv[2] if len(argv) > 2 else None
    files = tracked_files(root)
    sources = [f for f in files if f.endswith(SOURCE_SUFFIXES)]
    resolver = Resolver(files)
    widgets = qt_widgets_headers()
    view_models = {f for f in sources
                   if f.startswith("vzm_console/") and "/viewmodels/" in "/" + f}
    # What a QtCore-only source includes of the project is compiled into it
    # and must not reach QtWidgets either.
    pending = list(qtcore_only_sources(root, commands))
    while pending:
        path = pending.pop()
        if path in view_models:
            continue
        view_models.add(path)
        for _, quote, name in includes_of(root, path):
            pending.extend(t for t in resolver.resolve(path, quote, name) if t not in view_models)

    problems = []
    for path in sources:
        runtime = path.startswith(RUNTIME_DIRS)
        for number, quote, name in includes_of(root, path):
            key = f"{path}: #include {quote}{name}{'>' if quote == '<' else quote}"
            where = f"{path}:{number}: #include {quote}{name}{'>' if quote == '<' else quote}"
            targets = resolver.resolve(path, quote, name)
            if runtime and targets and not any(t.startswith(RUNTIME_ALLOWED_ROOTS) for t in targets):
                problems.append((key, f"{where}: a runtime source includes a product header ({targets[0]})"))
            if path in view_models and is_widgets_include(name, widgets):
                problems.append((key, f"{where}: a view-model (QtCore-only) source includes QtWidgets"))
            foreign = []
            for target in targets:
                owner = tests_owner(target, resolver.files)
                if owner is not None and owner != "" and not path.startswith(owner + "/"):
                    foreign.append(target)
            if targets and len(foreign) == len(targets):
                problems.append((key, f"{where}: includes another folder's tests ({foreign[0]})"))

    baseline = read_baseline(os.path.join(root, "scripts", "layering-baseline.txt"))
    failures = 0
    for key, text in problems:
        if key in baseline:
            print(f"{text} [listed in the baseline]")
        else:
            print(text)
            failures += 1
    seen = {key for key, _ in problems}
    for entry in baseline:
        if entry not in seen:
            print(f"scripts/layering-baseline.txt: '{entry}' no longer occurs: remove the line")
            failures += 1
    if failures:
        print(f"layering: {failures} failure(s)", file=sys.stderr)
        return 1
    print(f"layering: {len(sources)} sources checked, "
          f"{len(problems)} listed violation(s) left, no new one")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
