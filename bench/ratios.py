#!/usr/bin/env python3
"""Turns the benchmarks' figures into the one table of ratios that scripts/bench prints.

Each benchmark's run script prints, beside its own report, one tab-separated line per figure:

  RATIO  what  value  unit  baseline-what  baseline-value  goal
  MISSING  what  why                      (a figure that could not be taken)

The goal is "-" (none) or the value or the ratio value / baseline compared with a number:
value<16, value<=0.3, value>=1000, ratio<=1.2. The ratio is worked out here, so that every
benchmark states only what it measured and its peer's figure from the same run.

  ratios.py gbench JSON ROW...   RATIO lines from Google Benchmark's --benchmark_format=json output;
                                 ROW is "what|benchmark|baseline what|baseline benchmark|unit|goal"
                                 with unit "ms" (real time) or "M chars/s" (items a second), the
                                 median of the repetitions
  ratios.py table [FILE...]      the table of every RATIO and MISSING line in FILE... (or stdin)
"""

import json
import re
import statistics
import sys
import unicodedata

GOAL = re.compile(r"^(value|ratio)(<=|>=|<|>)([0-9.]+)$")
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def fail(message):
    print(f"ratios.py: {message}", file=sys.stderr)
    sys.exit(2)


def gbench_figure(runs, name, unit):
    """The median of the named benchmark's repetitions, in the unit asked for."""
    mine = [r for r in runs if r.get("run_name", r["name"]) == name]
    if not mine:
        return None, f"{name} did not run"
    errors = [r for r in mine if r.get("error_occurred")]
    if errors:
        return None, f"{name}: {errors[0].get('error_message', 'error')}"
    medians = [r for r in mine if r.get("run_type") == "aggregate" and r.get("aggregate_name") == "median"]
    iterations = [r for r in mine if r.get("run_type", "iteration") == "iteration"]
    if unit == "ms":
        values = [r["real_time"] * TO_MS[r.get("time_unit", "ns")] for r in (medians or iterations)]
    elif unit == "M chars/s":
        values = [r["items_per_second"] / 1e6 for r in (medians or iterations) if "items_per_second" in r]
    else:
        fail(f"unknown unit {unit!r}")
    if not values:
        return None, f"{name} gave no {unit}"
    return statistics.median(values), None


def gbench(path, rows):
    with open(path, encoding="utf-8") as f:
        runs = json.load(f).get("benchmarks", [])
    for row in rows:
        parts = row.split("|")
        if len(parts) != 6:
            fail(f"a row needs six fields: {row!r}")
        what, name, base_what, base_name, unit, goal = parts
        value, why = gbench_figure(runs, name, unit)
        base, base_why = gbench_figure(runs, base_name, unit)
        if why or base_why:
            print(f"MISSING\t{what}\t{why or base_why}")
        else:
            print(f"RATIO\t{what}\t{value:.6g}\t{unit}\t{base_what}\t{base:.6g}\t{goal}")


def number(x):
    # Three significant figures or so, without exponents: the table is read by people.
    a = abs(x)
    if a >= 100:
        return f"{x:.0f}"
    if a >= 10:
        return f"{x:.1f}"
    if a >= 1:
        return f"{x:.2f}"
    if a >= 0.01:
        return f"{x:.3f}"
    return f"{x:.2g}"


def with_unit(text, unit):
    return text if unit in ("", "x") else f"{text} {unit}"


def met(goal, value, ratio):
    if goal == "-":
        return "-"
    m = GOAL.match(goal)
    if not m:
        return f"bad goal {goal}"
    subject = value if m.group(1) == "value" else ratio
    if subject is None:
        return "n/a"
    limit = float(m.group(3))
    ok = {"<": subject < limit, "<=": subject <= limit, ">": subject > limit, ">=": subject >= limit}[m.group(2)]
    return "yes" if ok else "NO"


def goal_text(goal, unit):
    m = GOAL.match(goal)
    if not m:
        return goal
    limit = m.group(3)
    return with_unit(f"{m.group(2)} {limit}", unit) if m.group(1) == "value" else f"ratio {m.group(2)} {limit}"


def width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def table(paths):
    lines = []
    for path in paths or ["-"]:
        f = sys.stdin if path == "-" else open(path, encoding="utf-8", errors="replace")
        lines += f.read().splitlines()
    header = ("what", "measured", "baseline (same run)", "ratio", "goal", "met")
    rows = []
    counts = {"yes": 0, "NO": 0, "missing": 0}
    for line in lines:
        fields = line.split("\t")
        if fields[0] == "RATIO" and len(fields) == 7:
            _, what, value, unit, base_what, base, goal = fields
            value, base = float(value), float(base)
            ratio = value / base if base > 0 else None
            verdict = met(goal, value, ratio)
            counts[verdict] = counts.get(verdict, 0) + 1
            rows.append((what, with_unit(number(value), unit), f"{base_what}: {with_unit(number(base), unit)}",
                         number(ratio) if ratio is not None else "n/a", goal_text(goal, unit), verdict))
        elif fields[0] == "MISSING" and len(fields) == 3:
            counts["missing"] += 1
            rows.append((fields[1], "not measured", fields[2], "", "", ""))
    widths = [max(width(r[i]) for r in rows + [header]) for i in range(len(header))]

    def show(r):
        cells = [c + " " * (w - width(c)) for c, w in zip(r, widths)]
        # The ratio reads best aligned on the right, the rest on the left.
        cells[3] = " " * (widths[3] - width(r[3])) + r[3]
        print("  ".join(cells).rstrip())

    show(header)
    print("  ".join("-" * w for w in widths))
    for r in rows:
        show(r)
    print(f"\nratio = measured / baseline. {len(rows)} figures: {counts['yes']} goals met, {counts['NO']} missed,"
          f" {counts['missing']} not measured.")


def main(argv):
    if len(argv) >= 3 and argv[1] == "gbench":
        gbench(argv[2], argv[3:])
    elif len(argv) >= 2 and argv[1] == "table":
        table(argv[2:])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
