"""Instruction counts of rustc's macro expansion, per invocation and by part.

For every macro, a crate of N invocations (the workloads of `workloads.py`)
and the same code without the macro are expanded by rustc under callgrind,
collecting only inside `MacroExpander::expand_crate`, in the dev profile and
with the macro crates at opt-level 3. Instruction counts do not depend on the
machine's load and repeat to about 0.01 %, so one run of each is enough.
Printed per invocation: the whole expansion above the plain crate, and the
macro's own instructions by part (the shim's input flattening and output
rebuilding, the proc_macro client code, the C++ core, allocation).

    python3 bench/tools/callgrind.py [--count 1000] [--macros join,select] [--jobs 4] [--parts]
                                     [--expand-tool PATH]

With --expand-tool (a built velmora-expand, which writes the pre-built
expansions), the floor crate is counted too, and each row gives velmora's
instructions over the floor's: the instruction view of the ratio that
`bench/run` times.

The crates use the working tree's velmora crates and go to bench/target/cg.
A third crate per function-like macro calls the procedural macro without
its `macro_rules!` wrapper, which shows what the wrapper costs.
"""

import argparse
import collections
import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys

import workloads

TOGGLE = "<rustc_expand::expand::MacroExpander>::expand_crate"
O3 = ["--config", "profile.dev.build-override.opt-level=3"]
# The wrapper that cargo runs rustc through: under callgrind for the
# workload crate when CG_OUT names the output file, plainly otherwise.
WRAPPER = """#!/bin/sh
case " $* " in
  *" --crate-name w_"*) if [ -n "$CG_OUT" ]; then
    exec valgrind --tool=callgrind --toggle-collect='%s' --callgrind-out-file="$CG_OUT" \\
      --dump-instr=no --collect-jumps=no "$@" 2>"$CG_OUT.log"
  fi ;;
esac
exec "$@"
""" % TOGGLE


# `direct` calls the procedural macro without the `macro_rules!` wrapper,
# binding `__velmora_crate` as the wrapper does; the attribute has none.
FORMS = {m: ("velmora", "direct", "plain") for m in workloads.MACROS}
FORMS["test"] = ("velmora", "plain")


def invocation(name, form, i, k):
    if form != "direct":
        return workloads.invocation(name, form, i, k)
    floor = workloads.invocation(name, "floor", i, k)
    return floor.replace(f"::bench_floor::{name}_{k}!", f"::velmora::__private::{name}_internal!")


def generate(out, repo, count, macros, expand_tool):
    """The workload crates, macro and plain form (and the floor with an
    expand tool); returns their names."""
    deps = [("velmora", repo / "crates/velmora"), ("velmora-test", repo / "crates/velmora-test")]
    if expand_tool:
        workloads.floor_crate(out, expand_tool)
    names = {}
    for name in macros:
        for form in FORMS[name] + (("floor",) if expand_tool else ()):
            pkg = f"w-{name.replace('_', '-')}-{count}-{form}"
            body = "".join(invocation(name, form, i, i % workloads.VARIANTS) for i in range(count))
            floor = [("bench-floor", out / "floor")] if form == "floor" else []
            workloads.write(out / pkg / "Cargo.toml", workloads.manifest(pkg, deps + floor))
            workloads.write(out / pkg / "src/lib.rs", "#![allow(unused, clippy::all)]\n" + workloads.PRELUDE[name] + body)
            names[(name, form)] = pkg
    members = ",\n".join(f'    "{p}"' for p in sorted(names.values()))
    workloads.write(out / "Cargo.toml", f'[workspace]\nresolver = "2"\nmembers = [\n{members},\n]\n')
    wrapper = out / "rustc-wrapper"
    workloads.write(wrapper, WRAPPER)
    wrapper.chmod(0o755)
    return names


def expand(root, pkg, profile, cg_out=None):
    """One `cargo rustc` of the crate's expansion, under callgrind if cg_out."""
    env = dict(os.environ, RUSTC_BOOTSTRAP="1", RUSTC_WORKSPACE_WRAPPER=str(root / "rustc-wrapper"))
    env["CARGO_TARGET_DIR"] = str(root / f"target-{profile}")
    env.pop("RUSTFLAGS", None)
    if cg_out:
        env["CG_OUT"] = str(cg_out)
        os.utime(root / pkg / "src/lib.rs")
    args = ["cargo", *(O3 if profile == "o3" else []), "rustc", "-p", pkg, "--lib", "--profile=check", "-j", "1", "--", "-Zno-analysis"]
    done = subprocess.run(args, cwd=root, env=env, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)} failed:\n{done.stderr[-4000:]}")


# --- Reading callgrind's output ---------------------------------------------

NAME = re.compile(r"\((\d+)\)(?: (.*))?")


def costs(path):
    """Exclusive Ir per (object, function)."""
    names = {"ob": {}, "fn": {}}
    excl = collections.Counter()
    ob = fn = None
    in_call = False

    def name(kind, text):
        m = NAME.match(text)
        if not m:
            return text
        if m.group(2) is not None:
            names[kind][m.group(1)] = m.group(2)
        return names[kind][m.group(1)]

    for line in path.read_text(errors="replace").splitlines():
        if line.startswith("ob="):
            ob = name("ob", line[3:])
        elif line.startswith("fn="):
            fn = name("fn", line[3:])
        elif line.startswith(("cob=", "cfn=")):
            # A callee, named here for the first time perhaps.
            name(line[1:3], line[4:])
        elif line.startswith("calls="):
            in_call = True
        elif line[:1].isdigit() or line[:1] in "+-*":
            parts = line.split()
            ir = int(parts[1]) if len(parts) > 1 else 0
            if in_call:
                # The cost of a call made from fn: the callee's, not fn's own.
                in_call = False
            elif ob is not None:
                excl[(ob, fn)] += ir
    return excl


def total(path):
    for line in path.read_text(errors="replace").splitlines():
        if line.startswith("totals:") or line.startswith("summary:"):
            return int(line.split()[1])
    raise SystemExit(f"no total in {path}")


def part_of(ob, fn):
    """Which part of the expansion an instruction belongs to."""
    obj = os.path.basename(ob)
    if obj.startswith("libvelmora_macro"):
        if any(f"bridge::{part}" in fn for part in ("rebuild", "Reader", "GroupTrees", "Spans")):
            return "shim rebuild"
        if "bridge::Input" in fn:
            return "shim flatten"
        if fn.startswith("velmora_macro") or "velmora_macro::" in fn:
            return "shim other"
        if fn.startswith("proc_macro") or fn.startswith("<proc_macro") or "proc_macro::bridge" in fn:
            return "proc_macro client"
        # Demangled C++ names carry their parameters; Rust's have none but
        # may start with a type such as `<*const ()>`.
        if ("(" in fn and not fn.startswith("<")) or fn.startswith("velmora_"):
            return "C++ core"
        return "Rust std in shim"
    if "proc_macro_server" in fn or "proc_macro::bridge" in fn:
        return "rustc proc_macro server"
    if obj == "rustc":
        return "malloc (rustc's)"
    if obj.startswith("libc.so"):
        return "libc (memcpy, …)"
    if obj.startswith("libstdc++"):
        return "C++ core"
    if obj.startswith("librustc_driver"):
        return "rustc other"
    return "other"


PARTS = ["shim flatten", "shim rebuild", "shim other", "proc_macro client", "Rust std in shim", "C++ core",
         "malloc (rustc's)", "libc (memcpy, …)", "rustc proc_macro server", "rustc other", "other"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--macros", default=",".join(workloads.MACROS))
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--work", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parents[1] / "target/cg")
    parser.add_argument("--parts", action="store_true", help="also print the macro crate's part by symbol")
    parser.add_argument("--expand-tool", type=pathlib.Path, help="velmora-expand, to count the floor crate too")
    args = parser.parse_args()
    repo = pathlib.Path(__file__).resolve().parents[2]
    macros = args.macros.split(",")
    names = generate(args.work, repo, args.count, macros, args.expand_tool)
    forms = {m: FORMS[m] + (("floor",) if args.expand_tool else ()) for m in macros}
    runs = [(m, form, profile) for m in macros for form in forms[m] for profile in ("dev", "o3")]
    # Builds the dependencies of every crate, once per profile, outside callgrind.
    for profile in ("dev", "o3"):
        expand(args.work, names[(macros[0], "velmora")], profile)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for profile in ("dev", "o3"):
            list(pool.map(lambda m: expand(args.work, names[(m, "velmora")], profile), macros[1:]))
        outs = {r: args.work / f"cg.{r[0]}.{r[1]}.{r[2]}" for r in runs}
        list(pool.map(lambda r: expand(args.work, names[r[:2]], r[2], outs[r]), runs))

    n = args.count
    print(f"Instructions per invocation (K) in expand_crate above the plain crate, N = {n}")
    print("| macro | profile | total | without the wrapper | floor | ÷ floor | " + " | ".join(PARTS) + " |")
    print("|---|---|---|---|---|---|" + "---|" * len(PARTS))
    for m in macros:
        for profile in ("dev", "o3"):
            v, p = outs[(m, "velmora", profile)], outs[(m, "plain", profile)]
            above = (total(v) - total(p)) / n / 1000
            excl = costs(v)
            base = costs(p)
            by_part = collections.Counter()
            for key, ir in excl.items():
                by_part[part_of(*key)] += ir
            for key, ir in base.items():
                by_part[part_of(*key)] -= ir
            cells = " | ".join(f"{by_part[part] / n / 1000:.1f}" for part in PARTS)
            d = outs.get((m, "direct", profile))
            direct = f"{(total(d) - total(p)) / n / 1000:.1f}" if d else "-"
            f = outs.get((m, "floor", profile))
            floor = (total(f) - total(p)) / n / 1000 if f else None
            floor_cells = f"{floor:.1f} | {above / floor:.2f}×" if floor else "- | -"
            print(f"| {m} | {profile} | {above:.1f} | {direct} | {floor_cells} | {cells} |")
            if args.parts:
                top = sorted(((ir, k) for k, ir in excl.items() if os.path.basename(k[0]).startswith("libvelmora_macro")), reverse=True)
                for ir, (_, fn) in top[:25]:
                    print(f"    {ir / n / 1000:8.1f}  {fn[:150]}")


if __name__ == "__main__":
    main()
