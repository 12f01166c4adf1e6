"""The generated crates that the benchmark compiles.

One cargo workspace under the output folder holds, for every macro and
invocation count, three crates with the same functions: `velmora` (through
the real macro), `floor` (through a macro that returns a pre-built copy of
the same expansion) and `plain` (the same code without any macro); and the
expression-list workload of the baselines (a syn macro, two zero-dependency
macros and the plain tuple). Invocation i uses input variant i % VARIANTS,
so inputs vary and the floor needs only VARIANTS pre-built expansions.
"""

import json
import pathlib
import subprocess

VARIANTS = 8
MACROS = ["join", "try_join", "select", "select_biased", "stream_select", "test"]


# --- Inputs: realistic operands, varied per variant ------------------------


def join_operands(k):
    return [
        f"ready(a + {k + 1})",
        f"async {{ s.len() as u32 * {k + 2} }}",
        f"ready(v.iter().map(|b| *b as u32 + {k}).sum::<u32>())",
        f"async move {{ a.wrapping_mul({k + 3}) ^ {k + 7} }}",
        f"ready(if a > {10 + k} {{ a - {10 + k} }} else {{ {k} }})",
        f"async {{ let t = (a, s.len() + {k}); t.0 + t.1 as u32 }}",
    ]


def try_join_operands(k):
    return [
        f"ready(Ok::<u32, String>(a + {k + 1}))",
        f'async {{ if s.is_empty() {{ Err(String::from("empty {k}")) }} else {{ Ok(s.len() as u32) }} }}',
        f"ready(v.first().map(|b| *b as u32 + {k}).ok_or_else(|| String::from(\"none\")))",
        f"async move {{ a.checked_mul({k + 3}).ok_or(String::new()) }}",
        f"ready(u32::try_from(v.len() + {k}).map_err(|e| e.to_string()))",
        f'async {{ let t = (a, s.len()); if t.1 > {k + 100} {{ Err(format!("long {{}}", t.1)) }} else {{ Ok(t.0) }} }}',
    ]


def select_cases(k):
    """Four future cases with patterns, and a `complete` case."""
    return [
        ("x", "fa", f"x + {k + 1}"),
        ("(p, q)", f"ready((a, {k + 2})).fuse()", f"p * q + {k}"),
        ("[m, n, ..]", "fc", f"{{ let t = m + n; t * {k + 1} }}"),
        ("Pair { left, right: r }", f"ready(Pair {{ left: a, right: {k} }}).fuse()", f"if left > r {{ left - r }} else {{ r }}"),
    ], f"{k} + a"


def stream_operands(k):
    return [
        f"iter(v.iter().map(|b| *b as u32 + {k}))",
        f"repeat(a + {k + 1})",
        f"iter(vec![{k}, a, {k + 2}])",
    ]


def test_body(k):
    """Ten statements."""
    return [
        f"let a = ready({k + 1}u32).await;",
        f"let b = a + {k + 2};",
        "let v: Vec<u32> = (0..b).collect();",
        "let s = v.iter().sum::<u32>();",
        "assert!(s > 0);",
        f'let t = format!("{{}}-{{}}-{k}", a, s);',
        "assert_eq!(t.is_empty(), false);",
        f"let w = async {{ b * {k + 2} }}.await;",
        "assert_ne!(w, 0);",
        "let _ = (a, b, s, w, t);",
    ]


def select_input(k):
    cases, complete = select_cases(k)
    parts = [f"{pat} = {fut} => {handler}," for pat, fut, handler in cases]
    return " ".join(parts + [f"complete => {complete},"])


def macro_input(name, k):
    """The input tokens of one invocation of `name`, as Rust text."""
    if name == "join":
        return ", ".join(join_operands(k))
    if name == "try_join":
        return ", ".join(try_join_operands(k))
    if name in ("select", "select_biased"):
        return select_input(k)
    if name == "stream_select":
        return ", ".join(stream_operands(k))
    if name == "test":
        return f"async fn case_{k}() {{ {' '.join(test_body(k))} }}"
    raise ValueError(name)


# --- One invocation, in each of the three forms ---------------------------

PRELUDE = {
    "join": "use velmora::future::ready;\n",
    "try_join": "use velmora::future::ready;\n",
    "select": "use velmora::future::{ready, FutureExt};\n#[derive(Clone, Copy)]\npub struct Pair { pub left: u32, pub right: u32 }\n",
    "stream_select": "use velmora::stream::{iter, repeat, StreamExt};\n",
    "test": "use velmora::future::ready;\n",
}
PRELUDE["select_biased"] = PRELUDE["select"]


def invocation(name, form, i, k):
    """Function number i of a workload crate, with input variant k."""
    text = macro_input(name, k)
    floor = f"::bench_floor::{name}_{k}!"

    def call(velmora_path):
        if form == "velmora":
            return f"{velmora_path}!{{ {text} }}"
        return f"{{ use ::velmora::__private as __velmora_crate; {floor}{{ {text} }} }}"

    if name == "join":
        body = (
            "let (x0, x1, x2, x3, x4, x5) = "
            + (f"({', '.join(op + '.await' for op in join_operands(k))})" if form == "plain" else call("velmora::join"))
            + ";\n    x0 + x1 + x2 + x3 + x4 + x5"
        )
        return f"pub async fn f{i}(a: u32, s: &str, v: &[u8]) -> u32 {{\n    {body}\n}}\n"
    if name == "try_join":
        body = (
            "let (x0, x1, x2, x3, x4, x5) = "
            + (f"({', '.join(op + '.await?' for op in try_join_operands(k))})" if form == "plain" else call("velmora::try_join") + "?")
            + ";\n    Ok(x0 + x1 + x2 + x3 + x4 + x5)"
        )
        return f"pub async fn f{i}(a: u32, s: &str, v: &[u8]) -> Result<u32, String> {{\n    {body}\n}}\n"
    if name in ("select", "select_biased"):
        cases, complete = select_cases(k)
        if form == "plain":
            arms = " ".join(f"{{ let {pat} = {fut}.await; return {handler}; }}" for pat, fut, handler in cases)
            body = f"{arms} {complete}"
        else:
            body = call(f"velmora::{name}")
        return (
            f"pub async fn f{i}(a: u32, v: [u32; 3]) -> u32 {{\n"
            f"    let mut fa = ready(a).fuse();\n    let mut fc = ready(v).fuse();\n"
            f"    {body}\n}}\n"
        )
    if name == "stream_select":
        if form == "plain":
            ops = stream_operands(k)
            body = f"let mut s = ({', '.join(ops)});\n    s.0.next().await.or(s.1.next().await).or(s.2.next().await).unwrap_or(0)"
        else:
            body = f"let mut s = {call('velmora::stream_select')};\n    s.next().await.unwrap_or(0)"
        return f"pub async fn f{i}(a: u32, v: &[u8]) -> u32 {{\n    {body}\n}}\n"
    if name == "test":
        fn = f"async fn t{i}() {{\n    {chr(10).join('    ' + s for s in test_body(k)).lstrip()}\n}}\n"
        if form == "velmora":
            return f"#[velmora_test::test]\n{fn}"
        if form == "floor":
            return f"#[::bench_floor::test_{k}]\n{fn}"
        # The same test written without the attribute.
        blocking = fn.replace(f"async fn t{i}() {{", f"fn t{i}() {{ velmora::executor::block_on(async {{", 1).rstrip()[:-1] + "}) }\n"
        return f"#[test]\n{blocking}"
    raise ValueError(name)


TUPLE_EXPRS = [
    "a + {k}",
    "s.len() * {k1}",
    "v.iter().map(|x| *x as u32 * {k1}).sum::<u32>()",
    "if a > {k1} {{ a - {k1} }} else {{ {k} }}",
    "[a, {k}, a * 2].len()",
    "u32::from_str_radix(&s[..], 10).unwrap_or({k})",
]


def tuple_invocation(form, i, k):
    exprs = ", ".join(e.format(k=k, k1=k + 1) for e in TUPLE_EXPRS)
    call = {
        "syn": f"bench_syn_tuple::tuple!({exprs})",
        "rebuild": f"bench_zero_dep::rebuild_tuple!({exprs})",
        "wrap": f"bench_zero_dep::wrap_tuple!({exprs})",
        "plain": f"({exprs})",
    }[form]
    return f"pub fn f{i}(a: u32, s: &str, v: &[u8]) -> usize {{\n    let t = {call};\n    t.1 + t.4\n}}\n"


# --- Files -----------------------------------------------------------------


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def manifest(name, deps):
    lines = [f'[package]\nname = "{name}"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n[lib]\npath = "src/lib.rs"\n\n[dependencies]']
    lines += [f'{dep} = {{ path = "{path}" }}' for dep, path in deps]
    return "\n".join(lines) + "\n"


def expansion(expand_tool, name, k):
    """velmora's expansion of variant k, as Rust text."""
    text = macro_input(name, k)
    result = subprocess.run([str(expand_tool), name], input=text, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"velmora-expand {name} failed on variant {k}:\n{result.stdout}{result.stderr}")
    return result.stdout


def floor_crate(out, expand_tool):
    """A proc-macro crate with one entry per macro and variant, each of which
    returns the pre-built expansion text; the input is never looked at."""
    table = {}
    src = [
        "//! Generated: the floor. Each macro returns velmora's expansion of one",
        "//! input variant, pre-built, without reading its input.",
        "use proc_macro::TokenStream;",
    ]
    for name in MACROS:
        for k in range(VARIANTS):
            table[f"{name}_{k}"] = expansion(expand_tool, name, k)
            const = f"{name.upper()}_{k}"
            src.append(f"const {const}: &str = {json.dumps(table[f'{name}_{k}'])};")
            if name == "test":
                src.append(f"#[proc_macro_attribute]\npub fn {name}_{k}(_: TokenStream, _: TokenStream) -> TokenStream {{ {const}.parse().unwrap() }}")
            else:
                src.append(f"#[proc_macro]\npub fn {name}_{k}(_: TokenStream) -> TokenStream {{ {const}.parse().unwrap() }}")
    write(out / "floor/Cargo.toml", manifest("bench-floor", []).replace("[lib]\n", "[lib]\nproc-macro = true\n"))
    write(out / "floor/src/lib.rs", "\n".join(src) + "\n")


def workloads(out, repo, counts):
    """Writes every workload crate; returns their package names by group."""
    bench = pathlib.Path(__file__).resolve().parents[1]
    velmora = [("velmora", repo / "crates/velmora"), ("velmora-test", repo / "crates/velmora-test")]
    groups = {}
    for name in MACROS:
        for n in counts:
            members = {}
            for form in ("velmora", "floor", "plain"):
                pkg = f"w-{name.replace('_', '-')}-{n}-{form}"
                deps = velmora + ([("bench-floor", out / "floor")] if form == "floor" else [])
                body = "".join(invocation(name, form, i, i % VARIANTS) for i in range(n))
                lib = "#![allow(unused, clippy::all)]\n" + PRELUDE[name] + body
                write(out / pkg / "Cargo.toml", manifest(pkg, deps))
                write(out / pkg / "src/lib.rs", lib)
                members[form] = pkg
            groups[(name, n)] = members
    n = 2000
    members = {}
    for form in ("syn", "rebuild", "wrap", "plain"):
        pkg = f"w-tuple-{n}-{form}"
        deps = [("bench-syn-tuple", bench / "baselines/syn-tuple")] if form == "syn" else []
        deps += [("bench-zero-dep", bench / "baselines/zero-dep")] if form in ("rebuild", "wrap") else []
        body = "".join(tuple_invocation(form, i, i % VARIANTS) for i in range(n))
        write(out / pkg / "Cargo.toml", manifest(pkg, deps))
        write(out / pkg / "src/lib.rs", "#![allow(unused, clippy::all)]\n" + body)
        members[form] = pkg
    groups[("tuple", n)] = members
    return groups


def generate(out, repo, expand_tool, counts):
    out.mkdir(parents=True, exist_ok=True)
    floor_crate(out, expand_tool)
    groups = workloads(out, repo, counts)
    names = sorted(p for g in groups.values() for p in g.values())
    members = ",\n".join(f'    "{p}"' for p in names)
    write(out / "Cargo.toml", f'[workspace]\nresolver = "2"\nmembers = [\n{members},\n]\n')
    # syn, quote and proc-macro2 from the Debian packages, nothing from the network.
    write(
        out / ".cargo/config.toml",
        '[source.crates-io]\nreplace-with = "debian"\n\n[source.debian]\ndirectory = "/usr/share/cargo/registry"\n\n[net]\noffline = true\n',
    )
    return groups
