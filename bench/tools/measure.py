"""Runs the benchmark and prints the table: cold builds of the macro crates,
per-invocation expansion of every workload, and the ratios to the goals.

Every figure is a median with min-max over repeated runs; the runs that are
compared (velmora, floor and plain code of one workload; the three crates of
the build) are interleaved, in a rotating order, so that drifting machine
load hits each alike. Per-invocation figures are differences within one
repetition: (crate with the macro - the same code without it) / invocations.
"""

import argparse
import json
import os
import pathlib
import re
import statistics
import subprocess
import sys
import time

import workloads

# Reference figures of a syn 1 + quote implementation of the six macros,
# taken on this kind of machine the same way (µs per invocation above the
# plain code; dev profile, opt-level 3).
SYN_REFERENCE = {
    "join": (841, 410),
    "try_join": (1353, 674),
    "select": (1235, 684),
    "select_biased": (1274, 682),
    "stream_select": (1147, 894),
    "test": (1262, 410),
}
# The parse-and-re-emit references of the expression-list workload.
TUPLE_REFERENCE = {"syn": (590, 190), "rebuild": (74, None), "wrap": (20, None)}
GOAL_DEV, GOAL_O3 = 0.35, 0.6
# Velmora over the floor, per invocation, in either profile.
GOAL_FLOOR = 1.25
GOAL_BUILD_WALL, GOAL_BUILD_CPU = 0.5, 1.0
# The compilers of the cold builds: the default `c++` (g++ on Debian and
# Ubuntu), which the build goals judge, and clang, reported beside it.
COMPILERS = [("g++", ""), ("clang", "clang++")]
REPO = pathlib.Path(__file__).resolve().parents[2]

EXPAND_LINE = re.compile(r"time:\s+([0-9.]+);.*\sexpand_crate$", re.M)
O3 = ["--config", "profile.dev.build-override.opt-level=3"]


class Bench:
    def __init__(self, root, jobs):
        self.root = root
        self.jobs = jobs
        self.env = dict(os.environ, RUSTC_BOOTSTRAP="1", CARGO_TERM_COLOR="never")
        self.env.pop("RUSTFLAGS", None)

    def cargo(self, args, target, extra_env=None, check=True):
        """Runs cargo in the workspace; returns (wall s, stderr)."""
        env = dict(self.env, CARGO_TARGET_DIR=str(target), **(extra_env or {}))
        start = time.perf_counter()
        done = subprocess.run(["cargo", *args], cwd=self.root, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        wall = time.perf_counter() - start
        if check and done.returncode != 0:
            sys.exit(f"cargo {' '.join(args)} failed:\n{done.stderr[-6000:]}")
        return wall, done.stderr

    def touch(self, pkg):
        os.utime(self.root / pkg / "src/lib.rs")

    def expand_seconds(self, pkg, target, profile_args):
        self.touch(pkg)
        args = [*profile_args, "rustc", "-p", pkg, "--lib", "--profile=check", "--", "-Ztime-passes", "-Zno-analysis"]
        _, err = self.cargo(args, target)
        found = EXPAND_LINE.findall(err)
        if not found:
            sys.exit(f"no expand_crate line for {pkg}:\n{err[-3000:]}")
        return float(found[-1])

    def check_seconds(self, pkg, target):
        self.touch(pkg)
        wall, _ = self.cargo(["check", "-p", pkg, "--lib", "-j", str(self.jobs)], target)
        return wall


def spread(values, scale=1.0, digits=0):
    if not values:
        return "-"
    med, lo, hi = (statistics.median(values) * scale, min(values) * scale, max(values) * scale)
    f = f"{{:.{digits}f}}"
    return f"{f.format(med)} ({f.format(lo)}–{f.format(hi)})"


def med(values):
    return statistics.median(values) if values else float("nan")


def verdict(ratio, goal):
    return "met" if ratio <= goal else "NOT met"


def judged(ratio, goal):
    return f"{ratio:.2f} {verdict(ratio, goal)}"


def over_floor(velmora, floor):
    """Velmora over the floor within each repetition, judged on the median."""
    ratios = [v / f for v, f in zip(velmora, floor) if f > 0]
    if not ratios:
        return "-"
    return f"{spread(ratios, digits=2)} {verdict(med(ratios), GOAL_FLOOR)}"


def rotate(items, r):
    r %= len(items)
    return items[r:] + items[:r]


def cold_builds(rev, work, reps):
    """Cold builds as a user's dependency, by bench/cold-build, of `rev` (a
    git revision, or `live`) with each compiler, against the syn crate, at
    all cores and at -j2: {"JOBS COMPILER": [[wall, cpu], …]}, COMPILER being
    "syn" for the syn crate."""
    out = work / "cold.json"
    names = {rev if not cxx else f"{rev}@{cxx}": label for label, cxx in COMPILERS}
    variants = list(names)
    names["syn"] = "syn"
    subprocess.run([str(REPO / "bench/cold-build"), "--reps", str(reps), "--jobs", "all,2", "--json", str(out), *variants],
                   check=True, stdout=sys.stderr)
    return {f"{jobs} {names[name]}": runs for jobs, name, runs in json.loads(out.read_text())}


def expansions(bench, work, groups, reps, check_reps):
    """Seconds per form and repetition: {(group, profile): {form: [s…]}}."""
    profiles = {"dev": (work / "target-dev", []), "o3": (work / "target-o3", O3)}
    times = {}
    walls = {}
    for r in range(reps):
        for key, forms in groups.items():
            for profile, (target, args) in profiles.items():
                slot = times.setdefault((key, profile), {})
                for form in rotate(list(forms), r):
                    slot.setdefault(form, []).append(bench.expand_seconds(forms[form], target, args))
            print(f"  rep {r + 1}/{reps} {key[0]} ×{key[1]} done", file=sys.stderr)
    # The cargo check view type-checks whole crates, which is slow: it is
    # taken on the smallest workloads only.
    smallest = min(n for name, n in groups if name != "tuple")
    for r in range(check_reps):
        for key, forms in groups.items():
            if key[1] != smallest:
                continue
            slot = walls.setdefault(key, {})
            for form in rotate(list(forms), r):
                slot.setdefault(form, []).append(bench.check_seconds(forms[form], profiles["dev"][0]))
    return times, walls


def per_invocation(slot, form, n):
    """µs per invocation above the plain code, one value per repetition."""
    return [(a - b) / n * 1e6 for a, b in zip(slot[form], slot["plain"])]


def table(builds, times, walls, groups):
    out = []
    out.append("## Cold build as a user's dependency (bench/cold-build: dev profile, CARGO_INCREMENTAL=0, a fresh target folder)")
    if builds:
        out.append(f"| jobs | compiler | velmora-macro wall / CPU s | syn crate wall / CPU s | ÷ syn wall (≤ {GOAL_BUILD_WALL}) | ÷ syn CPU (≤ {GOAL_BUILD_CPU}) |")
        out.append("|---|---|---|---|---|---|")
        for jobs in ("all", "2"):
            syn = builds[f"{jobs} syn"]
            syn_wall, syn_cpu = med([w for w, _ in syn]), med([c for _, c in syn])
            for label, _ in COMPILERS:
                runs = builds[f"{jobs} {label}"]
                wall, cpu = med([w for w, _ in runs]) / syn_wall, med([c for _, c in runs]) / syn_cpu
                # The goals are the default compiler's; clang is reported.
                judge = label == COMPILERS[0][0]
                out.append(
                    f"| {jobs} | {label} | {spread([w for w, _ in runs], digits=2)} / {spread([c for _, c in runs], digits=2)} | "
                    f"{spread([w for w, _ in syn], digits=2)} / {spread([c for _, c in syn], digits=2)} | "
                    f"{judged(wall, GOAL_BUILD_WALL) if judge else f'{wall:.2f}'} | {judged(cpu, GOAL_BUILD_CPU) if judge else f'{cpu:.2f}'} |"
                )
    else:
        out.append("Skipped (--skip-build).")
    out.append("")
    out.append("## Expansion per invocation, µs above the same code without the macro (expand_crate)")
    # How much slower this machine is than the one of the reference figures,
    # from the syn macro measured here on the expression-list workload.
    tuple_key = next((k for k in groups if k[0] == "tuple"), None)
    scale_dev = scale_o3 = float("nan")
    if tuple_key:
        n = tuple_key[1]
        scale_dev = med(per_invocation(times[(tuple_key, "dev")], "syn", n)) / TUPLE_REFERENCE["syn"][0]
        scale_o3 = med(per_invocation(times[(tuple_key, "o3")], "syn", n)) / TUPLE_REFERENCE["syn"][1]
    out.append(
        f"Ratios to the syn implementation are velmora over its reference figure; in brackets over the reference "
        f"scaled by this machine's speed (the syn macro here over its reference figure: dev {scale_dev:.2f}×, "
        f"o3 {scale_o3:.2f}×). Ratios to the floor are taken within each repetition: median (min–max). "
        f"`plain` is the expansion of the code without the macro itself, per invocation, which the other figures are above."
    )
    out.append("")
    out.append(
        f"| macro | n | plain dev / o3 | velmora dev | floor dev | velmora o3 | floor o3 | ÷ floor dev (≤ {GOAL_FLOOR}) | ÷ floor o3 (≤ {GOAL_FLOOR}) "
        f"| syn ref dev / o3 | ÷ syn dev (≤ {GOAL_DEV}) | ÷ syn o3 (≤ {GOAL_O3}) | velmora − floor dev | check wall, µs/inv |"
    )
    out.append("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for key, forms in groups.items():
        name, n = key
        if name == "tuple":
            continue
        dev, o3 = times[(key, "dev")], times[(key, "o3")]
        v_dev, f_dev = per_invocation(dev, "velmora", n), per_invocation(dev, "floor", n)
        v_o3, f_o3 = per_invocation(o3, "velmora", n), per_invocation(o3, "floor", n)
        ref_dev, ref_o3 = SYN_REFERENCE[name]
        r_dev, r_o3 = med(v_dev) / ref_dev, med(v_o3) / ref_o3
        dist = [a - b for a, b in zip(v_dev, f_dev)]
        wall = walls.get(key, {})
        check = spread(per_invocation(wall, "velmora", n)) if wall else "-"
        # The plain crate's own expansion time, per invocation (what the
        # other columns are taken above).
        plain = f"{med(dev['plain']) / n * 1e6:.0f} / {med(o3['plain']) / n * 1e6:.0f}"
        out.append(
            f"| {name} | {n} | {plain} | {spread(v_dev)} | {spread(f_dev)} | {spread(v_o3)} | {spread(f_o3)} | "
            f"{over_floor(v_dev, f_dev)} | {over_floor(v_o3, f_o3)} | {ref_dev} / {ref_o3} | "
            f"{judged(r_dev, GOAL_DEV)} [{r_dev / scale_dev:.2f}] | {judged(r_o3, GOAL_O3)} [{r_o3 / scale_o3:.2f}] | "
            f"{spread(dist)} | {check} |"
        )
    counts = sorted({n for name, n in groups if name != "tuple"})
    if len(counts) > 1:
        lo, hi = counts[0], counts[-1]
        out.append("")
        parts = []
        for name in workloads.MACROS:
            a = med(per_invocation(times[((name, lo), "dev")], "velmora", lo))
            b = med(per_invocation(times[((name, hi), "dev")], "velmora", hi))
            parts.append(f"{name} {b / a:.2f}")
        out.append(f"Linearity (µs/invocation at ×{hi} over ×{lo}, dev; 1.00 is linear): " + ", ".join(parts))
    for key, forms in groups.items():
        if key[0] != "tuple":
            continue
        n = key[1]
        out.append("")
        out.append(f"## Expression-list workload ({n} invocations of six expressions), µs per invocation above the plain tuple")
        out.append("| macro | dev | o3 | reference dev / o3 |")
        out.append("|---|---|---|---|")
        for form in ("syn", "rebuild", "wrap"):
            ref = TUPLE_REFERENCE[form]
            out.append(
                f"| {form} | {spread(per_invocation(times[(key, 'dev')], form, n))} | {spread(per_invocation(times[(key, 'o3')], form, n))} | "
                f"{ref[0]} / {ref[1] if ref[1] else '-'} |"
            )
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repo", type=pathlib.Path, required=True)
    parser.add_argument("--expand-tool", type=pathlib.Path, required=True)
    parser.add_argument("--work", type=pathlib.Path, required=True)
    parser.add_argument("--reps", type=int, default=5, help="repetitions of each expansion and build")
    parser.add_argument("--check-reps", type=int, default=2, help="repetitions of the cargo check wall view, on the smallest workloads (0: skip)")
    parser.add_argument("--counts", default="1000,4000", help="invocations per workload crate")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--skip-build", action="store_true", help="skip the cold builds")
    parser.add_argument("--cold-rev", default="live", help="the revision the cold builds package (bench/cold-build's REV)")
    parser.add_argument("--table-from", type=pathlib.Path, help="print the table of a saved figures.json and stop")
    args = parser.parse_args()
    if args.table_from:
        print(table(*load(args.table_from)))
        return

    counts = [int(c) for c in args.counts.split(",")]
    gen = args.work / "gen"
    groups = workloads.generate(gen, args.repo, args.expand_tool, counts)
    bench = Bench(gen, args.jobs)
    # The first expansion of each crate also builds its macro crates; only
    # the crate's own expand_crate line is read, so that costs no accuracy.
    print("warming: one expansion of every workload", file=sys.stderr)
    for forms in groups.values():
        for pkg in forms.values():
            bench.expand_seconds(pkg, args.work / "target-dev", [])
            bench.expand_seconds(pkg, args.work / "target-o3", O3)

    builds = {} if args.skip_build else cold_builds(args.cold_rev, args.work, args.reps)
    times, walls = expansions(bench, args.work, groups, args.reps, args.check_reps)
    save(args.work / "figures.json", builds, times, walls, groups)
    text = table(builds, times, walls, groups)
    print(text)
    (args.work / "table.md").write_text(text + "\n")


def save(path, builds, times, walls, groups):
    """The raw seconds of every run, so that `--table-from` can print again."""
    data = {
        "builds": builds,
        "groups": [[list(k), v] for k, v in groups.items()],
        "times": [[list(k[0]), k[1], v] for k, v in times.items()],
        "walls": [[list(k), v] for k, v in walls.items()],
    }
    path.write_text(json.dumps(data))


def load(path):
    data = json.loads(path.read_text())
    groups = {tuple(k): v for k, v in data["groups"]}
    times = {(tuple(k), profile): v for k, profile, v in data["times"]}
    walls = {tuple(k): v for k, v in data["walls"]}
    return data["builds"], times, walls, groups


if __name__ == "__main__":
    main()
