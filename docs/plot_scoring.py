#!/usr/bin/python3
"""Plots bench_scoring's JSON output (time per Optimizacija call against rows, log-log) and prints the speed ratios.

It also prints the table of each scoring method on the same stores (the
BM_Method and BM_Greedy benchmarks of the first file: CPU time, since the
machine is shared) and draws the linear method's and the forced planes' lines.

Usage:
    bench_scoring --benchmark_repetitions=3 --benchmark_out=avx2.json --benchmark_out_format=json
    (the same from a BROVANTA_PORTABLE=ON build into portable.json)
    /usr/bin/python3 docs/plot_scoring.py docs/scoring.png AVX2=avx2.json portable=portable.json

Each run's ratios use the literal model timed in that same run (the first
run's where a file has none). Where it was timed on fewer
rows than the library (the 38,760 and 593,775-row stores), its time is scaled
by the square of the row ratio, since it makes RowCount^2 x NumbersPerRow^2
comparisons whatever the rows hold.
"""
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load(path):
    """{family: {rows: seconds}} from one Google Benchmark JSON file."""
    with open(path) as f:
        data = json.load(f)
    # With --benchmark_repetitions the median of each benchmark is taken; the
    # machine is shared, and one disturbed repetition should not set a ratio.
    medians = any(b.get("aggregate_name") == "median" for b in data["benchmarks"])
    out = {}
    for b in data["benchmarks"]:
        if medians and b.get("aggregate_name") != "median":
            continue
        if not medians and b.get("run_type", "iteration") != "iteration":
            continue
        family = b["name"].split("/")[0].removeprefix("BM_")
        if family in ("Method", "Greedy"):
            # Keyed by their arguments: (store, threshold, method) or (method,).
            args = tuple(int(part.split(":")[1]) for part in b["name"].split("/")[1:] if not part.startswith("iterations"))
            out.setdefault(family, {})[args] = b["cpu_time"] * SECONDS[b["time_unit"]]
            continue
        rows = int(b["rows"])
        out.setdefault(family, {})[rows] = b["real_time"] * SECONDS[b["time_unit"]]
    return out


STORES = {
    0: "every 6 of 30 (593,775 rows)",
    1: "every 6 of 49 (13,983,816 rows)",
    2: "1,000,000 random 5 of 90",
    3: "every 7 of 25 (480,700 rows)",
    4: "100,000 random 6 of 49, 1 in 20 zero rows, 1 in 50 with repeats",
    5: "2,000 random 6 of 49",
    6: "2,000 random 6 of 49, zero rows and repeats",
    7: "100,000 random 6 of 49, 1 in 20 zero rows",
}
METHODS = ["release (its choice)", "linear", "planes AVX2", "planes portable"]


def print_methods(run):
    """Each method's time per call, and the linear method's speed-up over the planes."""
    methods = run.get("Method", {})
    if not methods:
        return
    print()
    print("| Store | Threshold | " + " | ".join(METHODS) + " | linear vs planes AVX2 | vs portable |")
    print("|---|---|" + "---|" * (len(METHODS) + 2))
    for store, threshold in sorted({(s, t) for s, t, _ in methods}):
        times = [methods.get((store, threshold, m)) for m in range(len(METHODS))]
        cells = ["-" if t is None else (f"{t:.3g} s" if t >= 1 else f"{t * 1e3:.3g} ms") for t in times]
        ratio = ["-" if times[1] is None or t is None else f"{t / times[1]:.1f}x" for t in times[2:]]
        print(f"| {STORES.get(store, store)} | {threshold} | " + " | ".join(cells + ratio) + " |")
    greedy = run.get("Greedy", {})
    if len(greedy) == len(METHODS):
        times = [greedy[(m,)] for m in range(len(METHODS))]
        cells = [f"{t:.3g} s" for t in times] + [f"{t / times[1]:.1f}x" for t in times[2:]]
        print("| a host's greedy reduction of every 6 of 20, the whole run | 3 | " + " | ".join(cells) + " |")


def literal_seconds(literal, family, rows):
    """The literal time at `rows`, measured or scaled by the square from its largest measured size."""
    times = literal.get("Literal_" + family, {})
    if rows in times:
        return times[rows], False
    base = max(times)
    return times[base] * (rows / base) ** 2, True


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    png = sys.argv[1]
    runs = [(arg.split("=", 1)[0], load(arg.split("=", 1)[1])) for arg in sys.argv[2:]]
    literal = runs[0][1]

    targets = [
        ("2,000 random draws of 6 from 49, threshold 2", "Lotto", 2000),
        ("38,760 rows (6-subsets of 1..20), threshold 3", "Subsets20", 38760),
        ("2,000 rows, repeated numbers and zero rows, threshold 2", "Mixed", 2000),
        ("593,775 rows (6-subsets of 1..30), threshold 3", "Subsets30", 593775),
    ]
    print("| Store | Literal | " + " | ".join(f"{label}: time, ratio" for label, _ in runs) + " |")
    print("|---|---|" + "---|" * len(runs))
    for text, family, rows in targets:
        lit, scaled = literal_seconds(literal, family, rows)
        cells = [f"{lit:.4g} s" + (" (scaled)" if scaled else "")]
        for _, run in runs:
            own = literal_seconds(run, family, rows)[0] if "Literal_" + family in run else lit
            t = run.get("Library_" + family, {}).get(rows)
            cells.append("-" if t is None else f"{t * 1e3:.4g} ms, {own / t:,.0f}x")
        print(f"| {text} | " + " | ".join(cells) + " |")

    print_methods(runs[0][1])

    fig, ax = plt.subplots(figsize=(7.5, 5))
    lotto = literal["Literal_Lotto"]
    xs = sorted(lotto)
    ax.plot(xs, [lotto[x] for x in xs], "o-", color="black", label="literal (random draws, measured)")
    far = 13983816
    ax.plot([xs[-1], far], [lotto[xs[-1]], lotto[xs[-1]] * (far / xs[-1]) ** 2], ":", color="black",
            label="literal, scaled by rows squared")
    markers = ["s", "^", "D", "v"]
    for (label, run), marker in zip(runs, markers):
        lib = run["Library_Lotto"]
        xs = sorted(lib)
        ax.plot(xs, [lib[x] for x in xs], marker + "-", label=f"library, {label} (random draws)")
        for family in ("Subsets20", "Subsets30"):
            for rows, t in run.get("Library_" + family, {}).items():
                ax.plot([rows], [t], marker, color=ax.lines[-1].get_color(), markerfacecolor="none",
                        markersize=9)
    ax.plot([], [], "o", color="gray", markerfacecolor="none", markersize=9,
            label="library on every 6-subset of 1..20 / 1..30")
    first = runs[0][1]
    colour = {}
    for family, style, text in (("Linear_Lotto", "x-", "linear method alone (random draws)"),
                                ("Planes_Lotto", "+--", "bit planes alone, AVX2 (random draws)")):
        line = first.get(family, {})
        if line:
            xs = sorted(line)
            colour[family] = ax.plot(xs, [line[x] for x in xs], style, label=text)[0].get_color()
    whole = first.get("Method", {}).get((1, 3, 1))
    if whole is not None:
        ax.plot([13983816], [whole], "*", markersize=13, color=colour.get("Linear_Lotto", "black"),
                label="linear method on every 6 of 49, threshold 3")
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("rows in the store")
    ax.set_ylabel("seconds per Optimizacija call")
    ax.set_title("Overlap scoring: literal pairwise comparison, bit planes, linear method")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(png, dpi=110)


if __name__ == "__main__":
    main()
