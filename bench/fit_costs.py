#!/usr/bin/env python3
"""Fits the cost model's nanoseconds per term to bench_kernels' timings and writes them into its table.

usage: bench/fit_costs.py KERNELS_TSV [COST_MODEL_CPP]

Each line of KERNELS_TSV is one method's own work on one store (ns) and the
counts of the cost model's terms for it. The fit is least squares in relative
error (each line divided by its time, so that a small store weighs as much as
a large one, the choice being a ratio), with every cost at least zero
(coordinate descent, a cost stopping at zero). Stores whose threshold no pair
can pass are left out (the call returns before either method runs), ordered
stores are reported but not fitted. Terms that no line counts keep the value
they had (the tables past the shared cache take the shared cache's). With COST_MODEL_CPP the lines between "// fitted costs: begin" and
"// fitted costs: end" are rewritten; without it the table is printed. Then
each method's relative error is summarised, and the choice that the costs
make on the timed stores (the AVX2 planes against the linear method, whole
calls), as bench_choice would judge it.
Standard library only.
"""
import csv
import re
import sys

# Timings below this many nanoseconds are mostly the clock and the survey's
# noise: they count as this much in the weighting.
FLOOR_NS = 2000.0
# Rows in order make both methods cheaper than the model's terms say (the
# planes' shared prefixes, counters met in order): they are reported, not
# fitted, so that the costs hold for the random stores where the choice is close.
UNFITTED = ("ordered",)
BEGIN, END = "    // fitted costs: begin\n", "    // fitted costs: end\n"
# Tables past the shared cache take stores larger than bench_kernels times:
# unless some timing counts them, a touch there costs what one in the shared
# cache does, so that the model never prices a larger table lower.
NEARER = {"linear_counter_far": "linear_counter_shared", "linear_probe_far": "linear_probe_shared"}


def nonnegative_least_squares(rows, targets, terms, sweeps=3000):
    """min sum (row . x - target)^2 over x >= 0, by coordinate descent on the normal equations.

    Each term's column is scaled to unit length first, so that one sweep
    moves every cost by comparable steps; a cost that would go below zero
    stops at zero and may come back in a later sweep.
    """
    scale = [max(1e-300, sum(r[t] * r[t] for r in rows) ** 0.5) for t in terms]
    n = len(terms)
    h = [[0.0] * n for _ in range(n)]
    g = [0.0] * n
    for r, y in zip(rows, targets):
        v = [(i, r[t] / s) for i, (t, s) in enumerate(zip(terms, scale)) if r[t] != 0.0]
        for i, vi in v:
            g[i] += vi * y
            for j, vj in v:
                h[i][j] += vi * vj
    x = [0.0] * n
    for _ in range(sweeps):
        moved = 0.0
        for i in range(n):
            if h[i][i] <= 0.0:
                continue
            residual = g[i] - sum(h[i][j] * x[j] for j in range(n))
            new = max(0.0, x[i] + residual / h[i][i])
            moved = max(moved, abs(new - x[i]))
            x[i] = new
        if moved < 1e-12:
            break
    return {t: xi / s for t, xi, s in zip(terms, x, scale)}


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    with open(argv[1], newline="") as f:
        lines = list(csv.DictReader(f, delimiter="\t"))
    if not lines:
        sys.exit(f"{argv[1]}: no timings")
    # Past width * width the call returns before either method runs.
    lines = [l for l in lines if int(l["need"]) <= int(l["width"]) ** 2]
    names = [k for k in lines[0] if k not in ("method", "kernels", "family", "width", "rows", "need", "ns", "call_ns", "survey_ns")]
    counts = [[float(line[n]) for n in names] for line in lines]
    times = [float(line["ns"]) for line in lines]
    fitted_lines = [i for i, line in enumerate(lines) if not line["family"].startswith(UNFITTED)]
    weights = [1.0 / max(times[i], FLOOR_NS) for i in fitted_lines]
    rows = [[c * w for c in counts[i]] for i, w in zip(fitted_lines, weights)]
    targets = [times[i] * w for i, w in zip(fitted_lines, weights)]
    used = [j for j in range(len(names)) if any(row[j] != 0 for row in rows)]

    old = {}
    text = None
    if len(argv) == 3:
        with open(argv[2]) as f:
            text = f.read()
        if BEGIN not in text or END not in text:
            sys.exit(f"{argv[2]}: no fitted-costs markers")
        block = text[text.index(BEGIN) + len(BEGIN):text.index(END)]
        for m in re.finditer(r"^\s*([-0-9.e+]+),\s*//\s*(\w+)\s*$", block, re.M):
            old[m.group(2)] = float(m.group(1))
        if list(old) != names:
            sys.exit(f"{argv[2]}: the table's terms differ from the timings' columns")

    fitted = nonnegative_least_squares(rows, targets, used)
    cost = {n: fitted.get(j, 0.0) if j in used else old.get(n, 0.0) for j, n in enumerate(names)}
    for far, near in NEARER.items():
        if far in cost and names.index(far) not in used:
            cost[far] = cost[near]
    table = "".join(f"    {cost[n]:.4g},  // {n}\n" for n in names)
    if text is None:
        sys.stdout.write(table)
    else:
        start, end = text.index(BEGIN) + len(BEGIN), text.index(END)
        with open(argv[2], "w") as f:
            f.write(text[:start] + table + text[end:])
        print(f"wrote {len(names)} costs into {argv[2]} ({len(used)} fitted, {len(names) - len(used)} kept)")

    # How well the fit predicts each method's timings, and the ordered stores'.
    for method in sorted({(l["method"], l["kernels"], l["family"].startswith(UNFITTED)) for l in lines}):
        errors = []
        for line, row, t in zip(lines, counts, times):
            if (line["method"], line["kernels"], line["family"].startswith(UNFITTED)) != method or t < FLOOR_NS:
                continue
            predicted = sum(c * cost[n] for c, n in zip(row, names))
            errors.append((predicted / t, line))
        if not errors:
            continue
        errors.sort(key=lambda e: e[0])
        ratios = [e[0] for e in errors]
        median = ratios[len(ratios) // 2]
        off = sum(1 for r in ratios if r < 1 / 1.5 or r > 1.5)
        print(f"{method[0]}/{method[1]}{' (ordered, not fitted)' if method[2] else ''}: {len(ratios)} timings, predicted/measured median {median:.2f}, "
              f"from {ratios[0]:.2f} to {ratios[-1]:.2f}, {off} off by more than 1.5x")
        for r, line in (errors[0], errors[-1]):
            print(f"    {r:.2f}: {line['family']}, {line['rows']} rows, need {line['need']}")
    judge_choice(lines, counts, names, cost)


def judge_choice(lines, counts, names, cost):
    """The chosen method's call over the faster call, on every store timed both ways with the AVX2 planes."""
    calls = {}
    seen = {}  # a TSV of several runs times each store once a run
    for line, row in zip(lines, counts):
        if line["kernels"] == "avx2" and int(line["width"]) >= 5:
            predicted = sum(c * cost[n] for c, n in zip(row, names))
            timing = (line["method"], line["family"], line["rows"], line["need"])
            run = seen[timing] = seen.get(timing, -1) + 1
            key = (line["family"], line["rows"], line["need"], run)
            calls.setdefault(key, {})[line["method"]] = (float(line["call_ns"]), predicted)
    ratios = []
    for key, by in calls.items():
        if len(by) == 2:
            chosen = min(by, key=lambda m: by[m][1])
            ratios.append((by[chosen][0] / min(v[0] for v in by.values()), key))
    if not ratios:
        return
    ratios.sort(reverse=True)
    over = sum(1 for r, _ in ratios if r > 1.1)
    r, (family, rows, need, run) = ratios[0]
    print(f"choice on {len(ratios)} timings of stores of 5 to 7 numbers: {over} above 1.1, the worst {r:.2f} "
          f"({family}, {rows} rows, need {need}, run {run + 1})")


if __name__ == "__main__":
    main(sys.argv)
