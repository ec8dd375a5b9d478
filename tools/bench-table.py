#!/usr/bin/env python3
"""Writes the benchmark table of docs/benchmarks.md from one run's JSON (zova_bench and binding_bench, medians of repetitions).

Everything between the page's bench-table markers is replaced: the machine, the commit, the date, the tables,
and the goal checks, each made from this run's figures alone. tools/run-bench.sh --table runs it.
"""
import argparse
import json
import os
import re
import subprocess
import sys

# The page holds one table per copy measured: the shipped plug-in's, and one for each capped copy a run names
# (COPY=avx2 writes the bench-table-avx2 block), so that both levels a user's processor may stop at stay on record.
def markers(copy):
    name = "bench-table" + (f"-{copy}" if copy else "")
    return f"<!-- {name}:begin -->", f"<!-- {name}:end -->"


BEGIN, END = markers("")

OPERATIONS = {
    "EncodeBase64": "Base64 encode",
    "DecodeBase64": "Base64 decode",
    "EncodeQuotedPrintable": "QP encode",
    "DecodeQuotedPrintable": "QP decode",
    "EncodeURLComponent": "URL encode",
    "DecodeURLComponent": "URL decode",
}
LARGE, MEDIUM, SHORT, SMALL = 32 << 20, 4096, 256, 64
SIZE_NAMES = {LARGE: "32 MiB", MEDIUM: "4 KiB", SHORT: "256 B", SMALL: "64 B"}
# Every other contender is a peer. "host" replays the host services a codec call makes, with no codec work.
BASELINES = ("zova", "memcpy", "host")

# The performance goals: at 32 MiB at least this many times the fastest peer on every shape; Base64 encoding at least this share of memcpy of its result size;
# and at 4 KiB a per-byte cost at most this many times that at 32 MiB.
PEER_GOAL = 2.0
MEMCPY_GOAL = {"EncodeBase64": 0.9}
SMALL_INPUT_COST_GOAL = 1.5
# Each Base64 line form at 32 MiB at least this share of the same operation's one-line row; at 256 B and 4 KiB at
# least this many times the fastest peer; at 64 B the plug-in's own time per call (the call less its host
# services) at most this many times the host services' time.
LINE_FORM_GOAL = 0.75
ONE_LINE = "binary"  # the label of Base64's rows without line breaks
SMALL_PEER_GOAL = 1.0
OWN_TIME_GOAL = 1.0
TIME_SCALE = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def call_ns(record):
    """CPU time per iteration, which is one call, in ns."""
    return record["cpu_time"] * TIME_SCALE[record.get("time_unit", "ns")]


def medians(path):
    """{run name: median record}, {run name: coefficient of variation of its CPU time} and the run's context,
    from a Google Benchmark JSON file."""
    with open(path) as f:
        data = json.load(f)
    runs, spreads = {}, {}
    for record in data["benchmarks"]:
        aggregate = record.get("aggregate_name") if record.get("run_type") == "aggregate" else None
        if aggregate == "cv":
            spreads[record["run_name"]] = record["cpu_time"]
        elif aggregate in (None, "median"):
            runs[record["run_name"]] = record
    return runs, spreads, data.get("context", {})


class Cell:
    """One contender on one workload and size."""

    def __init__(self, record):
        self.mbps = record["bytes_per_second"] / 1e6
        self.page_faults = record.get("page_faults", 0.0)
        self.ns = call_ns(record)
        workload, _, calls = record.get("label", "").partition("\t")
        self.workload = workload
        self.calls = calls


def matrix(runs):
    """{(operation, workload label, size): {contender: Cell}}, in the run's order."""
    rows = {}
    for name, record in runs.items():
        parts = name.split("/")
        if len(parts) != 4 or "bytes_per_second" not in record:
            continue
        operation, label, size, contender = parts
        rows.setdefault((operation, label, int(size)), {})[contender] = Cell(record)
    return rows


class Row:
    def __init__(self, key, cells):
        self.operation, self.label, self.size = key
        self.zova = cells.get("zova")
        self.memcpy = cells.get("memcpy")
        self.host = cells.get("host")
        peers = [(cell.mbps, name, cell) for name, cell in cells.items() if name not in BASELINES]
        self.peer = max(peers, key=lambda p: p[0])[2] if peers else None
        self.workload = self.zova.workload if self.zova else self.label

    def title(self):
        return f"{OPERATIONS.get(self.operation, self.operation)}, {self.workload}"

    def peer_ratio(self):
        return self.zova.mbps / self.peer.mbps if self.zova and self.peer else None

    def memcpy_ratio(self):
        return self.zova.mbps / self.memcpy.mbps if self.zova and self.memcpy else None


def mbps(value):
    return f"{value:,.0f}" if value >= 10 else f"{value:.1f}"


def ratio(value):
    if value is None:
        return ""
    return f"{value:.3f}" if value < 0.095 else f"{value:.2f}"


def code(calls):
    """A peer's calls with its function names set as code."""
    return re.sub(r"(?<![\w`])(_?[A-Za-z][A-Za-z0-9]*_[A-Za-z0-9_]+)", r"`\1`", calls)


def machine():
    model = "unknown processor"
    flags = set()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key.strip() == "model name" and model == "unknown processor":
                    model = value.strip()
                elif key.strip() == "flags" and not flags:
                    flags = set(value.split())
    except OSError:
        pass
    levels = [name for flag, name in (("sse2", "SSE2"), ("ssse3", "SSSE3"), ("avx2", "AVX2"),
                                      ("avx512bw", "AVX-512 BW"), ("avx512vbmi", "VBMI"),
                                      ("avx512_vbmi2", "VBMI2")) if flag in flags]
    try:
        compiler = subprocess.run(["g++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        compiler = "g++"
    return model, os.cpu_count(), levels, compiler


def goal_checks(rows, by_key):
    lines = []

    large = [r for r in rows if r.size == LARGE and r.zova and r.peer]
    met, missed = [], []
    for r in large:
        text = f"{r.title()} {r.peer_ratio():.2f}× ({code(r.peer.calls)})"
        (met if r.peer_ratio() >= PEER_GOAL else missed).append(text)
    lines.append(f"- At 32 MiB, at least {PEER_GOAL:g}× the fastest peer: "
                 f"met by {len(met)} of {len(large)} rows" + (f": {'; '.join(met)}." if met else "."))
    if missed:
        lines.append(f"  Not met by {len(missed)}: {'; '.join(missed)}.")

    for operation, goal in MEMCPY_GOAL.items():
        checked = [r for r in rows if r.size == LARGE and r.operation == operation and r.zova and r.memcpy]
        if not checked:
            continue
        verdicts = [f"{r.workload} {r.memcpy_ratio():.2f}× ({'met' if r.memcpy_ratio() >= goal else 'not met'})"
                    for r in checked]
        lines.append(f"- {OPERATIONS.get(operation, operation)} at 32 MiB, at least {goal:g}× memcpy of its result "
                     f"size: {'; '.join(verdicts)}.")

    met, missed = [], []
    for r in rows:
        large_row = by_key.get((r.operation, r.label, LARGE))
        if r.size != MEDIUM or not r.zova or not large_row or not large_row.zova:
            continue
        cost = large_row.zova.mbps / r.zova.mbps
        (met if cost <= SMALL_INPUT_COST_GOAL else missed).append(f"{r.title()} {cost:.2f}×")
    total = len(met) + len(missed)
    lines.append(f"- At 4 KiB, a per-byte cost at most {SMALL_INPUT_COST_GOAL:g}× that at 32 MiB: met by "
                 f"{len(met)} of {total} rows" + (f"; not met by {'; '.join(missed)}." if missed else "."))

    lines += line_form_checks(rows, by_key)
    lines += small_call_checks(rows)

    faults = [(r.zova.page_faults, r) for r in rows if r.zova]
    worst = max(faults, key=lambda f: f[0]) if faults else None
    if worst and worst[0] >= 1:
        lines.append(f"- Warm host: up to {worst[0]:.0f} page faults per zova call ({worst[1].title()}, "
                     f"{SIZE_NAMES.get(worst[1].size, worst[1].size)}): that row also counts mapping fresh memory.")
    elif worst:
        lines.append("- Warm host: fewer than one page fault per zova call in every row, so no figure counts the "
                     "mapping of fresh memory.")
    return lines


def line_form_checks(rows, by_key):
    lines = []
    for operation in ("EncodeBase64", "DecodeBase64"):
        one_line = by_key.get((operation, ONE_LINE, LARGE))
        forms = [r for r in rows if r.size == LARGE and r.operation == operation and r.label != ONE_LINE and r.zova]
        if not one_line or not one_line.zova or not forms:
            continue
        shares = [(r.zova.mbps / one_line.zova.mbps, r) for r in forms]
        missed = [f"{r.workload} {share:.2f}×" for share, r in shares if share < LINE_FORM_GOAL]
        lines.append(f"- {OPERATIONS[operation]} at 32 MiB, each line form at least {LINE_FORM_GOAL:g}× the one-line "
                     f"figure: met by {len(forms) - len(missed)} of {len(forms)}"
                     + (f"; not met by {'; '.join(missed)}." if missed else "."))
    return lines


def small_call_checks(rows):
    lines = []
    checked = [r for r in rows if r.size in (SHORT, MEDIUM) and r.zova and r.peer]
    if checked:
        missed = [f"{r.title()} at {SIZE_NAMES[r.size]} {r.peer_ratio():.2f}×"
                  for r in checked if r.peer_ratio() < SMALL_PEER_GOAL]
        lines.append(f"- At 256 B and 4 KiB, at least {SMALL_PEER_GOAL:g}× the fastest peer: met by "
                     f"{len(checked) - len(missed)} of {len(checked)} rows"
                     + (f"; not met by {'; '.join(missed)}." if missed else "."))
    checked = [r for r in rows if r.size == SMALL and r.zova and r.host]
    if checked:
        missed = [f"{r.title()} {r.zova.ns - r.host.ns:.0f} ns against {r.host.ns:.0f} ns"
                  for r in checked if r.zova.ns - r.host.ns > OWN_TIME_GOAL * r.host.ns]
        lines.append(f"- At 64 B, the plug-in's own time per call (the call less its host services) at most the host "
                     f"services' time: met by {len(checked) - len(missed)} of {len(checked)} rows"
                     + (f"; not met by {'; '.join(missed)}." if missed else "."))
    return lines


def nanoseconds(value):
    return f"{value:,.0f}" if value >= 10 else f"{value:.1f}"


def zova_rows(rows, by_key, sizes):
    """The rows with a zova figure, workload by workload in the run's order, each at the given sizes in turn."""
    for operation, label in dict.fromkeys((r.operation, r.label) for r in rows):
        for size in sizes:
            r = by_key.get((operation, label, size))
            if r is not None and r.zova:
                yield r


def small_call_table(rows, by_key, sizes):
    """Time per call at the small sizes, beside the host services' replay of the same call and the fastest peer."""
    out = ["| Operation | Input | Size | zova ns | Host services ns | Plug-in's own ns | Fastest peer | Peer ns | "
           "zova / peer |",
           "|---|---|---|---:|---:|---:|---|---:|---:|"]
    for r in zova_rows(rows, by_key, sizes):
        host, own = (nanoseconds(r.host.ns), nanoseconds(r.zova.ns - r.host.ns)) if r.host else ("", "")
        cells = [OPERATIONS.get(r.operation, r.operation), r.workload, SIZE_NAMES.get(r.size, str(r.size)),
                 nanoseconds(r.zova.ns), host, own, code(r.peer.calls) if r.peer else "none",
                 nanoseconds(r.peer.ns) if r.peer else "", ratio(r.peer_ratio())]
        out.append("| " + " | ".join(cells) + " |")
    return out


def run_note(context):
    """Which instruction set the codecs ran at, on which copy of the plug-in, and whether the run was a subset."""
    level = context.get("instruction_set") or "a level the run did not record"
    plugin = context.get("plugin") or "zova_codecs"
    if plugin == "zova_codecs":
        note = f"The codecs ran at {level}, the best this processor has (the shipped plug-in)."
    else:
        note = f"The codecs ran at {level}, on the copy `{plugin}` of the plug-in, whose kernels stop at its level."
    if context.get("filter"):
        note += (f" Only the benchmarks matching `{context['filter']}` ran, so the tables and goal checks cover "
                 f"that subset alone.")
    return note


def table(rows, by_key, sizes, cost_column):
    header = "| Operation | Input | Size | zova MB/s | Fastest peer | Peer MB/s | zova / peer | zova / memcpy |"
    rule = "|---|---|---|---:|---|---:|---:|---:|"
    if cost_column:
        header += " Cost per byte vs 32 MiB |"
        rule += "---:|"
    out = [header, rule]
    for r in zova_rows(rows, by_key, sizes):
        cells = [OPERATIONS.get(r.operation, r.operation), r.workload, SIZE_NAMES.get(r.size, str(r.size)),
                 mbps(r.zova.mbps), code(r.peer.calls) if r.peer else "none", mbps(r.peer.mbps) if r.peer else "",
                 ratio(r.peer_ratio()), ratio(r.memcpy_ratio())]
        if cost_column:
            large_row = by_key.get((r.operation, r.label, LARGE))
            cost = (large_row.zova.mbps / r.zova.mbps
                    if r.size != LARGE and large_row and large_row.zova else None)
            cells.append(ratio(cost))
        out.append("| " + " | ".join(cells) + " |")
    return out


def fixed_costs(zova_runs, binding_runs):
    def ns(runs, name):
        record = runs.get(name)
        return call_ns(record) if record is not None else None

    encode = ns(zova_runs, "BM_CallOverhead_EncodeBase64Empty")
    decode = ns(zova_runs, "BM_CallOverhead_DecodeBase64Empty")
    bound = ns(binding_runs, "BM_BoundBindingCall")
    direct = ns(binding_runs, "BM_DirectServiceCall")
    parts = []
    if encode is not None and decode is not None:
        parts.append(f"a whole EncodeBase64 call on an empty string takes {encode:.0f} ns and a DecodeBase64 call, "
                     f"which also goes through `DefineEncoding`, {decode:.0f} ns")
    if bound is not None and direct is not None:
        parts.append(f"a bound binding call takes {bound:.1f} ns, against {direct:.1f} ns for calling the service "
                     f"directly through a pointer")
    return f"Fixed costs: {'; '.join(parts)}." if parts else ""


def spread_note(spreads):
    """How much the repetitions of a zova row varied, as a guide to how far two figures may differ by chance."""
    zova = sorted(cv for name, cv in spreads.items() if name.endswith("/zova"))
    if not zova:
        return ""
    return (f" The repetitions of a zova row varied by {100 * zova[len(zova) // 2]:.1f} % in the median row and by "
            f"up to {100 * zova[-1]:.1f} % (coefficient of variation).")


def generate(args):
    zova_runs, spreads, context = medians(args.zova)
    binding_runs = medians(args.binding)[0] if args.binding else {}
    rows = [Row(key, cells) for key, cells in matrix(zova_runs).items()]
    by_key = {(r.operation, r.label, r.size): r for r in rows}
    model, cores, levels, compiler = machine()
    commit = args.commit + (" + uncommitted changes" if args.dirty else "")
    peers = context.get("peers") or "none"

    lines = [BEGIN, "<!-- Written by tools/run-bench.sh --table (tools/bench-table.py): do not edit by hand. -->", ""]
    lines.append(f"Measured on {args.date} at commit `{commit}`: {cores} cores, `{model}`"
                 f" ({', '.join(levels) or 'no SIMD flags read'}), {compiler}, a 32-bit build at -O2. Medians of "
                 f"{args.repetitions} repetitions of at least {args.min_time} s each, in MB/s (10^6 bytes of codec "
                 f"input per second). Peers: {peers}.{spread_note(spreads)}")
    lines.append("")
    lines.append(run_note(context))
    lines.append("")
    lines.append("Goals, checked on this run alone:")
    lines.append("")
    lines += goal_checks(rows, by_key)
    lines.append("")
    lines += table(rows, by_key, (LARGE, MEDIUM), cost_column=True)
    lines.append("")
    lines.append("Small calls, in ns of CPU time per call, where a call's fixed cost weighs most. The host services row "
                 "replays the lock, build, unlock and tag calls a codec makes, on the same strings and with no codec "
                 "work, so a call less it is the plug-in's own time; zova / peer compares speeds, as above:")
    lines.append("")
    lines += small_call_table(rows, by_key, (SMALL, SHORT))
    costs = fixed_costs(zova_runs, binding_runs)
    if costs:
        lines += ["", costs]
    lines.append(END)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--zova", required=True, help="zova_bench JSON output")
    parser.add_argument("--binding", help="binding_bench JSON output")
    parser.add_argument("--page", required=True, help="the page to rewrite between the markers")
    parser.add_argument("--commit", required=True)
    parser.add_argument("--dirty", action="store_true", help="the tree had uncommitted changes when built")
    parser.add_argument("--date", required=True)
    parser.add_argument("--repetitions", required=True)
    parser.add_argument("--min-time", required=True)
    parser.add_argument("--copy", default="", help="the capped copy the codecs ran on (its own block), if any")
    args = parser.parse_args()
    global BEGIN, END
    BEGIN, END = markers(args.copy)

    with open(args.page) as f:
        readme = f.read()
    pattern = re.compile(re.escape(BEGIN) + ".*?" + re.escape(END), re.S)
    if not pattern.search(readme):
        if not args.copy:
            sys.exit(f"{args.page} has no {BEGIN} ... {END} section to rewrite")
        # A capped copy's first table goes after the shipped plug-in's.
        shipped_end = markers("")[1]
        readme = readme.replace(shipped_end, f"{shipped_end}\n\n{BEGIN}\n{END}", 1)
    block = generate(args)
    with open(args.page, "w") as f:
        f.write(pattern.sub(lambda _: block, readme, count=1))
    print(block)


if __name__ == "__main__":
    main()
