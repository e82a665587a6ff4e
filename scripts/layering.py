#!/usr/bin/env python3
"""Checks the include rules that keep the layers apart.

1. A runtime source (component/pyx/include, component/pyx/source) includes
   only the runtime's own headers, the platform layer's (platform/win32) and
   headers from outside the project (the standard and third-party
   libraries): never a product header, and never an operating-system header
   (<unistd.h>, <sys/...>, <pthread.h> ...): the runtime reaches the system
   through platform/win32 only.
2. The console plug-in's layers are listed in vzm_console/layers.txt (folder,
   layer, the Qt the layer uses); a file of vzm_console belongs to the layer
   whose folder is the longest prefix of its path (files below a
   tests/fixtures/ or tests/tsan/ folder, test-only modules, to none). A
   file of a layer that uses no QtWidgets (Qt "none" or "core") includes no
   QtWidgets header (neither the Qt 5 spelling <QtWidgets/...>, <QWidget>,
   nor the Qt 4 one <QtGui/QWidget>) and no header of a layer that uses
   QtWidgets. When a compile-commands file is given, every source compiled
   against QtCore without QtWidgets, with the project headers it includes,
   is held to the same rule.
3. A source/ folder is private to its top-level folder: no file of another
   top-level folder includes a header below it (a header others use belongs
   in an include folder). The benchmarks (bench/) and the shared test
   support and fuzz targets (tests/) measure and test the modules' inner
   classes and are exempt.
4. No file includes another folder's tests/: a header below a tests/ folder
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
LAYERS_FILE = "vzm_console/layers.txt"
LAYERED_ROOT = "vzm_console/"
QT_KINDS = ("none", "core", "widgets")
# Headers of the operating system rather than of the C and C++ standards:
# POSIX, Linux and Windows. A name that is a project file is not one of them.
OS_HEADER_FOLDERS = ("sys/", "arpa/", "net/", "netinet/", "linux/", "asm/", "bits/", "gnu/")
OS_HEADERS = {
    "aio.h", "cpio.h", "dirent.h", "dlfcn.h", "elf.h", "execinfo.h", "fcntl.h", "fmtmsg.h",
    "fnmatch.h", "ftw.h", "glob.h", "grp.h", "iconv.h", "ifaddrs.h", "langinfo.h", "libgen.h",
    "link.h", "malloc.h", "monetary.h", "mqueue.h", "ndbm.h", "netdb.h", "nl_types.h", "poll.h",
    "pthread.h", "pwd.h", "regex.h", "sched.h", "search.h", "semaphore.h", "spawn.h",
    "strings.h", "stropts.h", "syslog.h", "tar.h", "termios.h", "ulimit.h", "unistd.h",
    "utime.h", "utmp.h", "utmpx.h", "wordexp.h", "windows.h", "winsock2.h", "ws2tcpip.h",
}
# Top-level folders whose files may include other folders' sources: the
# benchmarks and the shared test support and fuzz targets measure and test
# the modules' inner classes.
SOURCE_READERS = ("bench/", "tests/")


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


class LayerMap:
    """The console plug-in's folder-to-layer map (vzm_console/layers.txt)."""

    def __init__(self, root):
        self.folders = []  # (folder below vzm_console/, layer)
        self.qt = {}  # layer -> "none", "core" or "widgets"
        self.errors = []
        path = os.path.join(root, LAYERS_FILE)
        try:
            with open(path, encoding="utf-8") as stream:
                lines = list(stream)
        except OSError as error:
            self.errors.append(f"{LAYERS_FILE}: cannot be read ({error.strerror})")
            return
        for number, line in enumerate(lines, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            if len(fields) != 3 or fields[2] not in QT_KINDS:
                self.errors.append(f"{LAYERS_FILE}:{number}: '{line}' is not "
                                   "<folder> <layer> <none|core|widgets>")
                continue
            folder, layer, qt = fields
            if self.qt.setdefault(layer, qt) != qt:
                self.errors.append(f"{LAYERS_FILE}:{number}: {layer} is '{self.qt[layer]}' "
                                   "on an earlier line")
            self.folders.append((folder.rstrip("/"), layer))

    def owner(self, path):
        """The layer that owns `path` (relative to the tree), or None."""
        if not path.startswith(LAYERED_ROOT):
            return None
        inner = path[len(LAYERED_ROOT):]
        # Test-only modules and sanitizer runs are built by their own folders.
        if re.search(r"(^|/)tests/(fixtures|tsan)/", inner):
            return None
        best, length = None, -1
        for folder, layer in self.folders:
            if inner.startswith(folder + "/") and len(folder) > length:
                best, length = layer, len(folder)
        return best

    def describe(self, layer):
        return f"{layer} (Qt {self.qt[layer]})"


def is_os_header(name):
    return name in OS_HEADERS or name.startswith(OS_HEADER_FOLDERS)


def source_owner(path):
    """The top-level folder whose source/ holds `path`, or None when `path`
    is below no source/ folder."""
    parts = path.split("/")
    if "source" in parts[1:-1]:
        return parts[0]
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
    layers = LayerMap(root)
    if layers.errors:
        for error in layers.errors:
            print(error)
        print("layering: the layer map cannot be read", file=sys.stderr)
        return 1
    sources = [f for f in files if f.endswith(SOURCE_SUFFIXES)]
    resolver = Resolver(files)
    widgets = qt_widgets_headers()
    view_models = set()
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
        layer = layers.owner(path)
        # Held to the QtCore rule: a file of a layer without QtWidgets, or a
        # source the compile commands show compiled without it.
        restricted = None
        if layer and layers.qt.get(layer) != "widgets":
            restricted = f"a file of {layers.describe(layer)}"
        elif path in view_models:
            restricted = "a QtCore-only source" + (f" of {layers.describe(layer)}" if layer else "")
        top = path.split("/")[0]
        for number, quote, name in includes_of(root, path):
            key = f"{path}: #include {quote}{name}{'>' if quote == '<' else quote}"
            where = f"{path}:{number}: #include {quote}{name}{'>' if quote == '<' else quote}"
            targets = resolver.resolve(path, quote, name)
            if runtime and targets and not any(t.startswith(RUNTIME_ALLOWED_ROOTS) for t in targets):
                problems.append((key, f"{where}: a runtime source includes a product header ({targets[0]})"))
            if runtime and not targets and is_os_header(name):
                problems.append((key, f"{where}: a runtime source includes an operating-system "
                                      "header (reach the system through platform/win32)"))
            if restricted and is_widgets_include(name, widgets):
                problems.append((key, f"{where}: {restricted} includes QtWidgets"))
            elif restricted and targets:
                owners = [layers.owner(t) for t in targets]
                if all(o and layers.qt.get(o) == "widgets" for o in owners):
                    problems.append((key, f"{where}: {restricted} includes a header of "
                                          f"{layers.describe(owners[0])} ({targets[0]})"))
            if targets and not path.startswith(SOURCE_READERS):
                foreign = [t for t in targets if source_owner(t) not in (None, top)]
                if len(foreign) == len(targets):
                    problems.append((key, f"{where}: includes another top-level folder's "
                                          f"source/ ({foreign[0]})"))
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
