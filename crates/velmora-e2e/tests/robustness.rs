//! Robustness through rustc: deep nesting and many operands in every macro
//! compile and run, and a real `cargo build` whose macro inputs trip each
//! failure path (nesting past the core's bound, forced internal faults)
//! ends with rustc's messages and exit status 101, never a signal. Compile
//! times are printed as figures, never asserted.

use std::path::{Path, PathBuf};
use std::process::Command;
use std::time::Instant;

use velmora_e2e::artifacts::{run_program, Artifacts};

const DEPTH: usize = 1000;

fn nest(inner: &str) -> String {
    format!("{}{inner}{}", "(".repeat(DEPTH), ")".repeat(DEPTH))
}

/// `source` compiled by rustc against the built crates (`extra` arguments
/// first, e.g. `--test`), with the compile time printed.
fn compile(name: &str, source: &str, extra: &[&str]) -> PathBuf {
    let artifacts = Artifacts::locate().unwrap();
    let dir = artifacts.scratch_dir("robustness").unwrap();
    let file = dir.join(format!("{name}.rs"));
    std::fs::write(&file, source).unwrap();
    let exe = dir.join(name);
    let start = Instant::now();
    let mut build = artifacts.rustc_command();
    build
        .args(["-A", "unused_parens", "-A", "unused_braces"])
        .args(extra)
        .arg(&file)
        .arg("-o")
        .arg(&exe);
    velmora_e2e::artifacts::compile(&mut build, name);
    println!(
        "[figures] rustc {name}: {:.1} s",
        start.elapsed().as_secs_f64()
    );
    exe
}

#[test]
fn a_thousand_nested_groups_inside_every_function_like_macro_expand_and_run() {
    // Parentheses: rustc itself overflows its stack on a thousand nested
    // blocks, with or without macros.
    let braces = nest("x");
    let source = format!(
        "use velmora::executor::block_on;\n\
         use velmora::future::ready;\n\
         use velmora::stream::{{iter, StreamExt}};\n\
         fn main() {{\n\
           let (a, b, c) = block_on(async {{ velmora::join!({j}, async {{ let x = 2; {braces} }}, ready({arg})) }});\n\
           let t = block_on(async {{ velmora::try_join!({tj}, ready(Ok::<u8, ()>(4))) }});\n\
           let s = block_on(async {{ velmora::select! {{ {p} = {f} => {h}, complete => 0 }} }});\n\
           let sb = block_on(async {{ velmora::select_biased! {{ x = ready(6u8) => {{ {braces} }}, complete => 0 }} }});\n\
           let sb_nested = block_on(async {{ velmora::select_biased! {{ {p} = {fb} => {hb}, complete => 0 }} }});\n\
           let mut merged = velmora::stream_select!({ss}, iter([20u8]));\n\
           let mut sum = 0u32;\n\
           block_on(async {{ while let Some(v) = merged.next().await {{ sum += v as u32; }} }});\n\
           println!(\"{{a}} {{b}} {{c}} {{t:?}} {{s}} {{sb}} {{sb_nested}} {{sum}}\");\n\
         }}\n",
        j = nest("ready(1u8)"),
        arg = nest("7u8"),
        tj = nest("ready(Ok::<u8, ()>(3))"),
        p = nest("x"),
        f = nest("ready(5u8)"),
        h = nest("x * 10"),
        fb = nest("ready(1u32)"),
        hb = nest("x + 1"),
        ss = nest("iter([10u8, 12])"),
    );
    let exe = compile("nested_thousand", &source, &[]);
    assert_eq!(run_program(&exe), "1 2 7 Ok((3, 4)) 50 6 2 42\n");
}

#[test]
fn a_thousand_nested_groups_inside_an_async_test_expand_and_pass() {
    let source = format!(
        "#[velmora_test::test]\nasync fn deep() {{ let v = {}; assert_eq!(v, 7); }}\n\
         #[velmora_test::test]\nasync fn deep_result() -> Result<(), String> {{ {} }}\n",
        nest("velmora::future::ready(7u8).await"),
        nest("Ok(())"),
    );
    let exe = compile("nested_test_attr", &source, &["--test"]);
    let out = run_program(&exe);
    assert!(out.contains("test result: ok. 2 passed"), "{out}");
}

#[test]
fn a_thousand_join_operands_fifty_select_cases_and_fifty_stream_select_operands_compile_and_run() {
    let operands: Vec<String> = (0..1000).map(|i| format!("ready({i}u32)")).collect();
    let join = format!(
        "use velmora::future::ready;\n\
         fn main() {{\n  let all = velmora::executor::block_on(async {{ velmora::join!({}) }});\n  \
         println!(\"{{}} {{}}\", all.0, all.999);\n}}\n",
        operands.join(", ")
    );
    assert_eq!(
        run_program(&compile("join_thousand", &join, &[])),
        "0 999\n"
    );

    let mut cases = String::new();
    for i in 0..49 {
        cases += &format!("x = pending::<u32>() => x + {i},\n");
    }
    let select = format!(
        "use velmora::future::{{pending, ready}};\n\
         fn main() {{ println!(\"{{}}\", velmora::executor::block_on(async {{ velmora::select! {{\n{cases}x = ready(49u32) => x * 2,\ncomplete => 0 }} }})); }}\n"
    );
    assert_eq!(run_program(&compile("select_fifty", &select, &[])), "98\n");

    let streams: Vec<String> = (0..50).map(|i| format!("iter([{i}u32])")).collect();
    let stream_select = format!(
        "use velmora::stream::{{iter, StreamExt}};\n\
         fn main() {{\n  let mut s = velmora::stream_select!({});\n  let mut sum = 0;\n  \
         velmora::executor::block_on(async {{ while let Some(v) = s.next().await {{ sum += v; }} }});\n  \
         println!(\"{{sum}}\");\n}}\n",
        streams.join(", ")
    );
    assert_eq!(
        run_program(&compile("stream_select_fifty", &stream_select, &[])),
        "1225\n"
    );
}

/// A scratch crate, built by cargo with the fault-injection feature, whose
/// macro inputs trip every failure path at once.
#[test]
fn cargo_build_of_inputs_that_trip_every_failure_path_reports_them_and_exits_101() {
    let artifacts = Artifacts::locate().unwrap();
    let dir = artifacts.scratch_dir("robustness-crate").unwrap();
    let crates = Path::new(env!("CARGO_MANIFEST_DIR")).parent().unwrap();
    let manifest = format!(
        "[package]\nname = \"robustness_scratch\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         [workspace]\n\n[dependencies]\n\
         velmora = {{ path = {:?} }}\n\
         velmora-macro = {{ path = {:?}, features = [\"fault-injection\"] }}\n",
        crates.join("velmora"),
        crates.join("velmora-macro"),
    );
    std::fs::create_dir_all(dir.join("src")).unwrap();
    std::fs::write(dir.join("Cargo.toml"), manifest).unwrap();
    // Closures nest without groups, so rustc hands the whole input over and
    // only the core's own bound stops it.
    let closures = format!("{}1", "|x| ".repeat(6000));
    let source = format!(
        "pub async fn deep() {{ let _ = velmora::join!({closures}); }}\n\
         pub async fn bad_alloc() {{ velmora::join!(__velmora_inject_bad_alloc); }}\n\
         pub async fn logic_error() {{ velmora::select! {{ x = __velmora_inject_logic_error => x }} }}\n\
         pub async fn unknown() {{ let _ = velmora::stream_select!(a, __velmora_inject_unknown_exception); }}\n"
    );
    std::fs::write(dir.join("src/lib.rs"), source).unwrap();

    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let start = Instant::now();
    let out = Command::new(cargo)
        .args(["build", "--offline", "--quiet"])
        .current_dir(&dir)
        .env("CARGO_TARGET_DIR", dir.join("target"))
        .env_remove("RUSTFLAGS")
        .output()
        .unwrap();
    println!(
        "[figures] cargo build of the failing crate: {:.1} s",
        start.elapsed().as_secs_f64()
    );
    let stderr = String::from_utf8_lossy(&out.stderr);
    assert_eq!(
        out.status.code(),
        Some(101),
        "cargo build should fail with 101, not a signal:\n{stderr}"
    );
    for expected in [
        "is nested too deeply",
        "velmora-macro internal error: out of memory while expanding",
        "velmora-macro internal error: internal error: injected fault (__velmora_inject_logic_error)",
        "velmora-macro internal error: internal error: unknown exception",
    ] {
        assert!(stderr.contains(expected), "missing `{expected}` in:\n{stderr}");
    }
    // Faults are failed expansions (proc-macro panics), not compiler crashes.
    assert_eq!(stderr.matches("proc macro panicked").count(), 3, "{stderr}");
    assert!(stderr.contains("due to 4 previous errors"), "{stderr}");
    assert!(!stderr.contains("internal compiler error"), "{stderr}");
}
