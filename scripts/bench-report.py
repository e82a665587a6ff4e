#!/usr/bin/env python3
"""Runs the benchmarks against their targets and writes the README's list of
the targets they miss.

The targets are in bench/targets.txt (its head says how a line reads). A run
starts each program that has a target, in turn, from the release build
(build/bench/<program>, with --benchmark_format=json), several times over
(every program once, then every program again, so that a change of the
machine's load falls on all of them alike), and keeps in
bench/last-report.json each figure of every run and their median. A figure
is judged by its median: it misses its target only when the median does, so
that one run's draw on a loaded machine neither adds a miss nor hides one.
The README's paragraph of misses, between the markers "<!-- bench-report:
begin" and "<!-- bench-report: end -->", is then written from the table and
those figures alone, with the runs' count, date and the machine's load
average, so that the paragraph never says more or less than the last runs
and the table.

Usage:
  bench-report.py [PROGRAM ...]  run these programs (default: every program
                                 with a target), keep the figures of the
                                 others from the last report, write the
                                 README's paragraph
      --runs N                   run each program N times (default 3)
      --build-dir DIR            the release build (default: build)
      --large                    the large sizes too (sets VZM_BENCH_LARGE=1
                                 for the programs; also on when
                                 VZM_BENCH_LARGE is set already)
  bench-report.py --rewrite      write the README's paragraph again from the
                                 table and the last report, without a run
  bench-report.py --check        run nothing: every target names a program
                                 under bench/ and a counter its source
                                 reports, the last report has figures for
                                 every program with a target, and the
                                 README's paragraph is the one the table and
                                 the last report give. Exits with 1 and says
                                 what differs otherwise.
"""

import argparse
import datetime
import fnmatch
import itertools
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "bench", "targets.txt")
REPORT = os.path.join(ROOT, "bench", "last-report.json")
README = os.path.join(ROOT, "README.md")
BEGIN = "<!-- bench-report: begin"
END = "<!-- bench-report: end -->"
DEFAULT_SPREAD = 5.0
DEFAULT_RUNS = 3
LARGE_VARIABLE = "VZM_BENCH_LARGE"
# Fields of a row of Google Benchmark's JSON output that are not user
# counters.
STANDARD_FIELDS = {
    "name", "run_name", "run_type", "repetitions", "repetition_index",
    "threads", "iterations", "real_time", "cpu_time", "time_unit",
    "family_index", "per_family_instance_index", "bytes_per_second",
    "items_per_second", "label", "error_occurred", "error_message",
    "aggregate_name", "aggregate_unit",
}


class TableError(Exception):
    pass


class Target:
    def __init__(self, line, program, counter, rows, op, value, unit, spread):
        self.line = line
        self.program = program
        self.counter = counter
        self.rows = rows
        self.op = op
        self.value = value
        self.unit = unit
        self.spread = spread
        self.note = ""

    @property
    def key(self):
        return (self.program, self.counter, self.rows)

    def bound_text(self):
        words = "at most" if self.op == "<=" else "at least"
        return "%s %g%s" % (words, self.value, " " + self.unit if self.unit else "")


BOUND = re.compile(r"^(<=|>=)([0-9]+(?:\.[0-9]+)?)(ms|s|us|ns)?(?:~([0-9]+(?:\.[0-9]+)?)%)?$")


def read_table(path=TABLE):
    """The targets in the table's order and the programs' min times."""
    targets, min_times, keys = [], {}, set()
    note_goes_on = False
    with open(path, encoding="utf-8") as table:
        for line_number, text in enumerate(table, 1):
            where = "%s:%d" % (os.path.relpath(path, ROOT), line_number)
            if not text.strip() or text.lstrip().startswith("#"):
                note_goes_on = False
                continue
            if text[0].isspace():
                if not note_goes_on:
                    raise TableError("%s: a note's continuation follows no target" % where)
                targets[-1].note = (targets[-1].note + " " + text.strip()).strip()
                continue
            fields = text.split()
            note_goes_on = False
            if fields[0] == "min_time":
                if len(fields) != 3 or not re.match(r"^[0-9]+(\.[0-9]+)?$", fields[2]):
                    raise TableError("%s: expected \"min_time <program> <seconds>\"" % where)
                min_times[fields[1]] = float(fields[2])
                continue
            if len(fields) < 4:
                raise TableError("%s: expected \"<program> <counter> <rows> <bound> [note]\""
                                 % where)
            program, counter, rows, bound = fields[:4]
            match = BOUND.match(bound)
            if not match:
                raise TableError("%s: the bound %r is not <=N or >=N with an optional unit and ~P%%"
                                 % (where, bound))
            op, value, unit, spread = match.groups()
            if unit and unit not in counter.split("_")[1:]:
                raise TableError("%s: a bound in %s on %s, whose name does not say %s"
                                 % (where, unit, counter, unit))
            target = Target(line_number, program, counter, rows, op, float(value), unit,
                            float(spread) if spread else DEFAULT_SPREAD)
            if target.key in keys:
                raise TableError("%s: %s %s %s is listed twice" % ((where,) + target.key))
            keys.add(target.key)
            target.note = " ".join(fields[4:])
            targets.append(target)
            note_goes_on = True
    return targets, min_times


def number(value):
    """A figure as the README gives it: three significant digits at most."""
    if value != value:
        return "nan"
    magnitude = abs(value)
    if magnitude >= 100:
        return "%.0f" % value
    if magnitude >= 10:
        return "%.1f" % value
    if magnitude >= 1 or magnitude == 0:
        return "%.2f" % value
    return "%.3g" % value


def row_name(name):
    """A row's name without the parts Google Benchmark adds for its options."""
    return re.sub(r"/(iterations:[0-9]+|real_time|manual_time|min_time:[0-9.]+)", "", name)


# --- the run -------------------------------------------------------------


def load_average():
    return [round(figure, 2) for figure in os.getloadavg()]


def run_program(executable, min_time, environment):
    """Rows of one program ({row: {counter: value}}) and an error text."""
    with tempfile.TemporaryDirectory(prefix="vzm-bench-report-",
                                     ignore_cleanup_errors=True) as scratch:
        output = os.path.join(scratch, "out.json")
        command = [executable, "--benchmark_format=json", "--benchmark_out=" + output]
        if min_time:
            command.append("--benchmark_min_time=%g" % min_time)
        home = os.path.join(scratch, "home")
        runtime = os.path.join(scratch, "runtime")
        os.mkdir(home)
        os.mkdir(runtime, 0o700)
        env = dict(environment, HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), TMPDIR=scratch)
        completed = subprocess.run(command, cwd=scratch, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True, errors="replace")
        rows, errors = {}, []
        try:
            with open(output, encoding="utf-8") as out:
                document = json.load(out)
        except (OSError, ValueError) as failure:
            document = {"benchmarks": []}
            errors.append("no JSON output (%s)" % failure)
        for entry in document.get("benchmarks", []):
            if entry.get("run_type", "iteration") != "iteration":
                continue
            name = row_name(entry["name"])
            if entry.get("error_occurred"):
                errors.append("%s: %s" % (name, entry.get("error_message", "error")))
                continue
            rows[name] = {key: value for key, value in entry.items()
                          if key not in STANDARD_FIELDS and isinstance(value, (int, float))}
        if completed.returncode != 0:
            tail = [line for line in completed.stderr.splitlines() if line.strip()][-1:]
            errors.append("exit code %d%s" % (completed.returncode,
                                              (": " + tail[0].strip()[:200]) if tail else ""))
        return rows, "; ".join(errors) or None


def medians_of(samples):
    """{row: {counter: median}} of {row: {counter: [figure of each run]}}."""
    return {row: {counter: statistics.median(values) for counter, values in counters.items()}
            for row, counters in samples.items()}


def median_rows(runs):
    """The median of every counter of every row over the runs that report it
    ({row: {counter: value}} each), and the figures it was taken from."""
    samples = {}
    for rows in runs:
        for row, counters in rows.items():
            for counter, value in counters.items():
                samples.setdefault(row, {}).setdefault(counter, []).append(value)
    return medians_of(samples), samples


def run_programs(programs, build_dir, large, report, runs):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    if large:
        environment[LARGE_VARIABLE] = "1"
    else:
        environment.pop(LARGE_VARIABLE, None)
    _, min_times = read_table()
    missing = [program for program in programs
               if not os.access(os.path.join(build_dir, "bench", program), os.X_OK)]
    if missing:
        sys.exit("bench-report: not built in %s: %s (build the release tree first)"
                 % (build_dir, ", ".join(missing)))
    run = {
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d"),
        "cores": os.cpu_count(),
        "large": large,
        "repetitions": runs,
        "load_start": load_average(),
    }
    print("bench-report: %s, load average %s (1, 5, 15 min) on %d cores, %s sizes, %d run%s"
          " of each program"
          % (run["date"], " ".join(map(str, run["load_start"])), run["cores"],
             "the large" if large else "the default", runs, "" if runs == 1 else "s"),
          flush=True)
    results = {program: ([], []) for program in programs}
    started = time.monotonic()
    for repetition in range(runs):
        for program in programs:
            began = time.monotonic()
            rows, error = run_program(os.path.join(build_dir, "bench", program),
                                      min_times.get(program), environment)
            results[program][0].append(rows)
            if error:
                results[program][1].append(error if runs == 1 else "run %d of %d: %s"
                                           % (repetition + 1, runs, error))
            print("  %-26s %-7s %6.0f s%s" % (program, "%d/%d" % (repetition + 1, runs),
                                             time.monotonic() - began,
                                             "  FAILED: " + error if error else ""), flush=True)
    run["load_end"] = load_average()
    run["minutes"] = round((time.monotonic() - started) / 60, 1)
    print("bench-report: done in %.1f min, load average %s at the end"
          % (run["minutes"], " ".join(map(str, run["load_end"]))), flush=True)

    kept_runs = report.get("runs", [])
    run_id = max([entry["id"] for entry in kept_runs], default=-1) + 1
    run["id"] = run_id
    kept_runs.append(run)
    kept = report.get("programs", {})
    for program, (rows, errors) in results.items():
        medians, samples = median_rows(rows)
        kept[program] = {"rows": medians, "samples": samples,
                         "error": "; ".join(errors) or None, "run": run_id}
    used = {result["run"] for result in kept.values()}
    return {"runs": [entry for entry in kept_runs if entry["id"] in used],
            "programs": dict(sorted(kept.items()))}


# --- comparing and writing -----------------------------------------------


def judge(target, value):
    """'missed', 'at' (within the spread around the bound) or 'met'."""
    bound = target.value
    over = value - bound if target.op == "<=" else bound - value
    band = abs(bound) * target.spread / 100
    if over > 0 and over >= band:
        return "missed"
    return "at" if over > -band else "met"


def evaluate(targets, report):
    """For each target: its state and the (row, value) pairs it was judged on.
    States: missed, at, met, failed (the program did not run through),
    unmeasured (no row of the run reports the counter), absent (the report
    has no figures of the program)."""
    results = []
    programs = report.get("programs", {})
    for target in targets:
        result = programs.get(target.program)
        if result is None:
            results.append((target, "absent", []))
            continue
        figures = [(row, counters[target.counter]) for row, counters in result["rows"].items()
                   if target.counter in counters
                   and (target.rows == "*" or fnmatch.fnmatchcase(row, target.rows))]
        if not figures:
            results.append((target, "failed" if result.get("error") else "unmeasured", []))
            continue
        states = {judge(target, value) for _, value in figures}
        state = next(state for state in ("missed", "at", "met") if state in states)
        results.append((target, state, figures))
    return results


def figures_text(target, figures):
    unit = " " + target.unit if target.unit else ""
    if len(figures) == 1:
        return number(figures[0][1]) + unit
    return ", ".join("%s%s (`%s`)" % (number(value), unit, row) for row, value in figures)


def wrap(text, first, rest):
    return textwrap.wrap(text, width=76, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False)


COUNTS = ["no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"]


def runs_text(run, when=""):
    """"one run", "three runs", "a later run", "three earlier runs": the
    runs a report's run made of each program (one for a run kept from before
    runs were repeated)."""
    count = run.get("repetitions", 1)
    if count == 1:
        return "a %s run" % when if when else "one run"
    word = COUNTS[count] if count < len(COUNTS) else str(count)
    return "%s %sruns" % (word, when + " " if when else "")


def run_text(run):
    load = "load average %s at %s start and %s at %s end, on %d cores" % (
        number(run["load_start"][0]), "its" if run.get("repetitions", 1) == 1 else "their",
        number(run["load_end"][0]), "its" if run.get("repetitions", 1) == 1 else "their",
        run["cores"])
    sizes = ("with the large sizes, `%s=1`" % LARGE_VARIABLE if run["large"]
             else "at the default sizes, without `%s`" % LARGE_VARIABLE)
    return "on %s (%s; %s)" % (run["date"], load, sizes)


def render(targets, report):
    """The README's paragraph, as lines, from the table and the report."""
    results = evaluate(targets, report)
    absent = sorted({target.program for target, state, _ in results if state == "absent"})
    if absent:
        raise TableError("bench/last-report.json has no figures of %s: run "
                         "`python3 scripts/bench-report.py %s`" % (", ".join(absent),
                                                                  " ".join(absent)))
    runs = {run["id"]: run for run in report["runs"]}
    by_run = {}
    for program in sorted({target.program for target in targets}):
        by_run.setdefault(report["programs"][program]["run"], []).append(program)
    order = sorted(by_run, key=lambda run: (-len(by_run[run]), run))
    head = "Some targets of the speed and memory benchmarks are not met. A figure below is" \
        " the median of its program's runs, and a target counts as missed only when that" \
        " median misses it. In %s of %s (`bench/targets.txt`) %s" % (
            runs_text(runs[order[0]]),
            "every benchmark that has a target" if len(order) == 1
            else "the benchmarks that have a target", run_text(runs[order[0]]))
    for run in order[1:]:
        head += ", and of %s in %s %s" % (", ".join("`%s`" % p for p in by_run[run]),
                                          runs_text(runs[run],
                                                    "later" if run > order[0] else "earlier"),
                                          run_text(runs[run]))
    head += ", these missed theirs:"
    lines = [BEGIN + ": written by scripts/bench-report.py from bench/targets.txt and"
             " bench/last-report.json -->"]
    lines += wrap(head, "- ", "  ")

    def item(target, figures, with_note):
        rows = "" if target.rows == "*" or len(figures) > 1 else " (`%s`)" % figures[0][0]
        text = "`%s` `%s`%s %s: %s" % (target.program, target.counter, rows,
                                        target.bound_text(), figures_text(target, figures))
        if with_note and target.note:
            text += "; " + target.note
        return wrap(text + ".", "  - ", "    ")

    missed = [(t, f) for t, state, f in results if state == "missed"]
    for target, figures in missed:
        lines += item(target, figures, True)
    if not missed:
        lines += wrap("none.", "  - ", "    ")
    within = [(t, f) for t, state, f in results if state == "at"]
    if within:
        lines += wrap("Within the run-to-run spread of their targets (%g%% of the bound unless"
                      " the table gives another), so above or below them from one run to the"
                      " next on a loaded machine:" % DEFAULT_SPREAD, "  ", "  ")
        for target, figures in within:
            lines += item(target, figures, False)
    failed = {t.program for t, state, _ in results if state == "failed"}
    for program in sorted({t.program for t in targets}):
        error = report["programs"][program]["error"]
        if error:
            lines += wrap("`%s` did not run through (%s), so %s." % (
                program, error, "its targets were not measured" if program in failed
                else "some of its rows were not measured"), "  ", "  ")
    unmeasured = {}
    for target, state, _ in results:
        if state == "unmeasured":
            unmeasured.setdefault(target.program, []).append("`%s`" % target.counter)
    for program, counters in unmeasured.items():
        large = runs[report["programs"][program]["run"]]["large"]
        lines += wrap("Not measured, since no row of `%s` reported %s in its run%s." % (
            program, ", ".join(counters), "" if large else
            " (rows that run only with `%s=1`)" % LARGE_VARIABLE), "  ", "  ")
    lines.append(END)
    return lines


def readme_block(text):
    begin = text.find(BEGIN)
    end = text.find(END)
    if begin < 0 or end < begin or text.find(BEGIN, begin + 1) >= 0:
        raise TableError("README.md needs one pair of markers %r ... %r" % (BEGIN, END))
    line_start = text.rfind("\n", 0, begin) + 1
    return line_start, end + len(END)


def write_readme(lines):
    with open(README, encoding="utf-8") as readme:
        text = readme.read()
    start, stop = readme_block(text)
    with open(README, "w", encoding="utf-8") as readme:
        readme.write(text[:start] + "\n".join(lines) + text[stop:])


def load_report():
    if not os.path.exists(REPORT):
        return {"runs": [], "programs": {}}
    with open(REPORT, encoding="utf-8") as report:
        return json.load(report)


# --- the check ------------------------------------------------------------


def string_literals(source):
    """The string literals of a C++ source, comments left out."""
    literals, i, n = [], 0, len(source)
    while i < n:
        if source.startswith("//", i):
            i = source.find("\n", i)
            i = n if i < 0 else i
        elif source.startswith("/*", i):
            i = source.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif source[i] in "\"'":
            quote, j, text = source[i], i + 1, []
            while j < n and source[j] != quote:
                if source[j] == "\\":
                    j += 1
                text.append(source[j] if j < n else "")
                j += 1
            if quote == '"':
                literals.append("".join(text))
            i = j + 1
        else:
            i += 1
    return set(literals)


def counter_in_source(counter, literals):
    """The counter's name is a literal of the source, or made of two (a
    prefix and a name added to it, as "ratio_" + "b1")."""
    if counter in literals:
        return True
    return any(counter[:i] in literals and counter[i:] in literals
               for i in range(1, len(counter)))


def check():
    problems = []
    try:
        targets, min_times = read_table()
    except TableError as failure:
        return [str(failure)]
    with open(os.path.join(ROOT, "bench", "CMakeLists.txt"), encoding="utf-8") as cmake:
        registered = set(re.findall(r"vzm_add_bench\(\s*([A-Za-z0-9_]+)", cmake.read()))
    literals = {}
    for program in sorted({t.program for t in targets} | set(min_times)):
        source = os.path.join(ROOT, "bench", program + ".cpp")
        if not os.path.exists(source) or program not in registered:
            problems.append("bench/targets.txt names %s, which is no benchmark program under "
                            "bench/ (bench/%s.cpp with a vzm_add_bench line)" % (program, program))
            continue
        with open(source, encoding="utf-8") as text:
            literals[program] = string_literals(text.read())
    for target in targets:
        if target.program in literals and not counter_in_source(target.counter,
                                                                literals[target.program]):
            problems.append("bench/targets.txt:%d: bench/%s.cpp reports no counter %s"
                            % (target.line, target.program, target.counter))
    if problems:
        return problems
    report = load_report()
    try:
        expected = render(targets, report)
        with open(README, encoding="utf-8") as readme:
            text = readme.read()
        start, stop = readme_block(text)
    except TableError as failure:
        return [str(failure)]
    for program, result in sorted(report["programs"].items()):
        if "samples" in result and medians_of(result["samples"]) != result["rows"]:
            problems.append("bench/last-report.json: the figures of %s are not the medians of "
                            "its runs" % program)
    for target in targets:
        result = report["programs"][target.program]
        if target.rows != "*" and not result.get("error") and not any(
                fnmatch.fnmatchcase(row, target.rows) for row in result["rows"]):
            problems.append("bench/targets.txt:%d: no row of %s in the last report is %s"
                            % (target.line, target.program, target.rows))
    actual = text[start:stop].split("\n")
    if actual != expected:
        problems.append("README.md's list of benchmark misses is not the one bench/targets.txt "
                        "and bench/last-report.json give; write it with `python3 "
                        "scripts/bench-report.py --rewrite` (or run the benchmarks again). "
                        "First difference:")
        for have, want in itertools.zip_longest(actual, expected, fillvalue=""):
            if have != want:
                problems.append("  README: %r\n  wanted: %r" % (have, want))
                break
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("programs", nargs="*")
    parser.add_argument("--runs", type=int, default=DEFAULT_RUNS)
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    parser.add_argument("--large", action="store_true")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--rewrite", action="store_true")
    args = parser.parse_args()

    if args.check:
        problems = check()
        for problem in problems:
            print(problem)
        return 1 if problems else 0
    try:
        targets, _ = read_table()
    except TableError as failure:
        sys.exit("bench-report: %s" % failure)
    report = load_report()
    if not args.rewrite:
        known = sorted({target.program for target in targets})
        unknown = [program for program in args.programs if program not in known]
        if unknown:
            sys.exit("bench-report: no target names %s" % ", ".join(unknown))
        if args.runs < 1:
            sys.exit("bench-report: --runs takes a count of at least 1")
        large = args.large or bool(os.environ.get(LARGE_VARIABLE))
        report = run_programs(args.programs or known, os.path.abspath(args.build_dir), large,
                              report, args.runs)
        with open(REPORT, "w", encoding="utf-8") as out:
            json.dump(report, out, indent=1)
            out.write("\n")
    try:
        lines = render(targets, report)
    except TableError as failure:
        sys.exit("bench-report: %s" % failure)
    write_readme(lines)
    for target, state, figures in evaluate(targets, report):
        if state in ("missed", "at", "failed", "unmeasured"):
            print("%-10s %s %s %s: %s" % (state, target.program, target.counter,
                                          target.bound_text(),
                                          figures_text(target, figures) if figures else "-"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
