//! velmora-macro's build script modules (`crates/velmora-macro/build/cxx`),
//! run as a library: the compiler command and the setting lookup, the path
//! normal form and the jobserver client on a real pipe and a real fifo. (They live here, since the macro crate's package
//! carries no tests.)
//!
//! The settings come from the process environment, so every test here
//! holds `ENVIRONMENT` while it runs: no test reads the environment (or
//! starts a process, which copies it) while another changes it.

#[allow(dead_code)]
#[path = "../../velmora-macro/build/cxx/mod.rs"]
mod cxx;
#[path = "../../velmora-macro/build/cxx/sources.rs"]
mod sources;

use std::fs::File;
use std::io::{Read, Write};
use std::path::{Path, PathBuf};
use std::sync::{Mutex, MutexGuard};

use cxx::env::Env;

static ENVIRONMENT: Mutex<()> = Mutex::new(());

fn lock() -> MutexGuard<'static, ()> {
    ENVIRONMENT.lock().unwrap_or_else(|e| e.into_inner())
}

const TARGET: &str = "x86_64-unknown-linux-gnu";

/// Variables and their values.
type Vars<'a> = &'a [(&'a str, &'a str)];

/// A build's settings: CXX, CXXFLAGS, OPT_LEVEL, DEBUG and PROFILE.
struct Settings<'a> {
    cxx: &'a str,
    cxxflags: &'a str,
    opt: &'a str,
    debug: &'a str,
    profile: &'a str,
}

/// The variables the tests set, all removed before and after each case.
const SETTINGS: [&str; 12] = [
    "CXX_x86_64-unknown-linux-gnu",
    "CXX_x86_64_unknown_linux_gnu",
    "HOST_CXX",
    "TARGET_CXX",
    "CXX",
    "CXXFLAGS_x86_64-unknown-linux-gnu",
    "HOST_CXXFLAGS",
    "CXXFLAGS",
    "OPT_LEVEL",
    "DEBUG",
    "PROFILE",
    "CARGO_FEATURE_FAULT_INJECTION",
];

/// Runs `body` with cargo's variables for a build on `host` for `target`,
/// plus `vars`; clears them all afterwards.
fn with_env<T>(host: &str, target: &str, vars: Vars, body: impl FnOnce() -> T) -> T {
    for var in SETTINGS {
        std::env::remove_var(var);
    }
    std::env::set_var("HOST", host);
    std::env::set_var("TARGET", target);
    std::env::set_var("OPT_LEVEL", "0");
    std::env::set_var("DEBUG", "false");
    std::env::set_var("PROFILE", "debug");
    for (var, value) in vars {
        std::env::set_var(var, value);
    }
    let result = body();
    for var in SETTINGS {
        std::env::remove_var(var);
    }
    result
}

#[test]
fn the_most_specific_form_of_a_setting_wins() {
    let _guard = lock();
    // (variables set, the one expected to win)
    let cases: [(Vars, Option<&str>); 6] = [
        (&[], None),
        (&[("CXX", "c")], Some("CXX")),
        (&[("CXX", "c"), ("HOST_CXX", "h")], Some("HOST_CXX")),
        (
            &[("HOST_CXX", "h"), ("CXX_x86_64_unknown_linux_gnu", "u")],
            Some("CXX_x86_64_unknown_linux_gnu"),
        ),
        (
            &[
                ("CXX_x86_64_unknown_linux_gnu", "u"),
                ("CXX_x86_64-unknown-linux-gnu", "t"),
            ],
            Some("CXX_x86_64-unknown-linux-gnu"),
        ),
        // A proc macro is built for the host: TARGET_CXX is for the target.
        (&[("TARGET_CXX", "t"), ("CXX", "c")], Some("CXX")),
    ];
    for (vars, expected) in cases {
        let found = with_env(TARGET, TARGET, vars, || {
            Env::from_cargo().setting("CXX").map(|s| (s.var, s.value))
        });
        let expected = expected.map(|var| {
            let value = vars
                .iter()
                .find(|(v, _)| *v == var)
                .map(|(_, value)| *value);
            (var, value.unwrap_or_default())
        });
        assert_eq!(found, expected, "{vars:?}");
    }
    // Building for another target (the tool, cross-compiled) reads
    // TARGET_CXX, not HOST_CXX.
    let found = with_env(
        TARGET,
        "aarch64-unknown-linux-gnu",
        &[("HOST_CXX", "h"), ("TARGET_CXX", "t")],
        || Env::from_cargo().setting("CXX").map(|s| s.var),
    );
    assert_eq!(found, Some("TARGET_CXX"));
}

#[test]
fn launcher_and_compiler_come_first_our_flags_then_the_users() {
    let _guard = lock();
    // The settings, and the words of the command for a hot unit, up to its
    // input, in their order.
    let cases: [(Settings, &[&str]); 4] = [
        (
            Settings {
                cxx: "ccache g++ -m64",
                cxxflags: "-Wno-unused",
                opt: "0",
                debug: "false",
                profile: "debug",
            },
            &["ccache", "g++", "-m64", "-std=c++20", "-Og", "-Wno-unused"],
        ),
        (
            Settings {
                cxx: "sccache c++",
                cxxflags: "",
                opt: "3",
                debug: "true",
                profile: "release",
            },
            &["sccache", "c++", "-std=c++20", "-g", "-DNDEBUG", "-O3"],
        ),
        (
            Settings {
                cxx: "",
                cxxflags: "-O1 -march=native",
                opt: "2",
                debug: "line-tables-only",
                profile: "debug",
            },
            &["c++", "-std=c++20", "-g1", "-O2", "-O1", "-march=native"],
        ),
        (
            Settings {
                cxx: "clang++",
                cxxflags: "",
                opt: "s",
                debug: "0",
                profile: "debug",
            },
            &["clang++", "-std=c++20", "-Os"],
        ),
    ];
    for (settings, expected) in cases {
        let cxx = settings.cxx;
        let words = with_env(
            TARGET,
            TARGET,
            &[
                ("CXX", cxx),
                ("CXXFLAGS", settings.cxxflags),
                ("OPT_LEVEL", settings.opt),
                ("DEBUG", settings.debug),
                ("PROFILE", settings.profile),
            ],
            || {
                let mut env = Env::from_cargo();
                let compiler = cxx::compiler::Compiler::from_env(&mut env, &["core"]);
                let unit = cxx::units::Unit {
                    source: "units/x.cpp",
                    object: "x",
                    cold: false,
                };
                command_words(compiler.unit_command(&unit))
            },
        );
        // The expected words appear in this order, the launcher and the
        // compiler's own arguments before everything else.
        let mut at = 0;
        for word in expected {
            match words[at..].iter().position(|w| w == word) {
                Some(i) => at += i + 1,
                None => panic!("{cxx:?}: `{word}` missing or out of order in {words:?}"),
            }
        }
        let first_flag = expected.iter().position(|w| *w == "-std=c++20").unwrap();
        assert_eq!(words[..first_flag], expected[..first_flag], "{cxx:?}");
        for absent in ["-g", "-g1", "-DNDEBUG"] {
            if !expected.contains(&absent) {
                assert!(
                    !words.iter().any(|w| w == absent),
                    "{cxx:?}: {absent} in {words:?}"
                );
            }
        }
    }
}

#[test]
fn the_core_follows_the_opt_level_and_the_cold_unit_stays_at_og() {
    let _guard = lock();
    for (opt, hot, cold) in [
        ("0", "-Og", "-Og"),
        ("1", "-O1", "-Og"),
        ("2", "-O2", "-Og"),
        ("3", "-O3", "-Og"),
        ("s", "-Os", "-Og"),
        ("z", "-Oz", "-Og"),
    ] {
        let (hot_words, cold_words) = with_env(TARGET, TARGET, &[("OPT_LEVEL", opt)], || {
            let compiler = cxx::compiler::Compiler::from_env(&mut Env::from_cargo(), &[]);
            let unit = |cold| cxx::units::Unit {
                source: "u.cpp",
                object: "u",
                cold,
            };
            (
                command_words(compiler.unit_command(&unit(false))),
                command_words(compiler.unit_command(&unit(true))),
            )
        });
        assert!(hot_words.iter().any(|w| w == hot), "{opt}: {hot_words:?}");
        assert!(
            cold_words.iter().any(|w| w == cold),
            "{opt}: {cold_words:?}"
        );
    }
}

fn command_words(argv: &[&str]) -> Vec<String> {
    argv.iter().map(|word| word.to_string()).collect()
}

#[test]
fn the_text_readers_read_as_std_does() {
    let _guard = lock();
    // The build script reads words, lines and numbers with loops of its own
    // (they cost less to compile); each must agree with the std function it
    // stands for.
    for text in [
        "",
        " ",
        "a",
        "  ccache   g++ -m64 ",
        "\ta\u{a0}b\u{2003}c\u{3000}",
        "é ü\n",
        "a\r\nb\n",
        "a\n\nb",
        "a\r",
        "\r\n",
        "\n",
    ] {
        let words: Vec<&str> = text.split_whitespace().collect();
        assert_eq!(cxx::compiler::split_words(text), words, "{text:?}");
        assert_eq!(cxx::compiler::trimmed(text), text.trim(), "{text:?}");
        let mut lines = Vec::new();
        let mut at = 0;
        while let Some(line) = cxx::next_line(text, &mut at) {
            lines.push(line);
        }
        assert_eq!(lines, text.lines().collect::<Vec<_>>(), "{text:?}");
    }
    // Words are split by bytes: every character that may be white space
    // (all of them are below U+3100), and one of each longer encoding, both
    // inside a word and around it.
    for c in (0..0x3100)
        .filter_map(char::from_u32)
        .chain(['\u{feff}', '\u{1f600}'])
    {
        for text in [format!("a{c}b"), format!("{c}a{c}")] {
            let text: &'static str = text.leak();
            let words: Vec<&str> = text.split_whitespace().collect();
            assert_eq!(cxx::compiler::split_words(text), words, "{text:?}");
        }
    }
    for text in [
        "",
        "0",
        "7",
        "+5",
        "+",
        "007",
        "-1",
        " 1",
        "1 ",
        "1_0",
        "٣",
        "18446744073709551615",
        "18446744073709551616",
        "99999999999999999999",
    ] {
        assert_eq!(cxx::number(text), text.parse::<usize>().ok(), "{text:?}");
    }
}

#[test]
fn paths_in_normal_form() {
    let _guard = lock();
    for (path, expected) in [
        ("units/../core/a.cpp", "core/a.cpp"),
        ("./core//a.cpp", "core/a.cpp"),
        (
            "../../crates/m/units/../core/x.cpp",
            "../../crates/m/core/x.cpp",
        ),
        ("a/..", "."),
    ] {
        assert_eq!(sources::normal(path), expected, "{path}");
    }
}

#[test]
fn every_core_source_is_in_one_unit_file_of_each_layout() {
    let _guard = lock();
    // The committed unit files against the sources, for few compilers and
    // for many (the build fails otherwise; this names the problem in a test
    // run too, whatever the machine's core count).
    let narrow: &[&str] = &["units/narrow_1.cpp", "units/narrow_2.cpp"];
    let wide: &[&str] = &[
        "units/wide_1.cpp",
        "units/wide_2.cpp",
        "units/wide_3.cpp",
        "units/wide_4.cpp",
        "units/wide_5.cpp",
        "units/wide_6.cpp",
    ];
    let dir = Path::new(env!("CARGO_MANIFEST_DIR")).join("../velmora-macro");
    let previous = std::env::current_dir().unwrap();
    std::env::set_current_dir(dir).unwrap();
    for (jobs, want) in [(1, narrow), (2, narrow), (3, narrow), (4, wide), (15, wide)] {
        let units = cxx::units::core_units(jobs);
        let names: Vec<&str> = units.iter().map(|u| u.source).collect();
        assert_eq!(names, want, "{jobs} jobs");
        assert!(units.iter().all(|u| !u.cold), "{jobs} jobs");
    }
    for layout in [&cxx::units::NARROW_UNITS[..], &cxx::units::WIDE_UNITS[..]] {
        let problems = sources::layout_problems(".", layout);
        assert!(
            problems.is_empty(),
            "the unit files do not match the sources:{problems}"
        );
    }
    std::env::set_current_dir(previous).unwrap();
}

/// Tokens the jobserver holds after each step: acquire while there are
/// tokens, release one, take it again, and give them all back.
fn exercise(makeflags: &str, mut feed: impl Write, mut drain: impl Read) {
    let mut jobserver = cxx::jobserver::Jobserver::from_makeflags(makeflags)
        .unwrap_or_else(|| panic!("no jobserver from {makeflags:?}"));
    feed.write_all(b"++").unwrap();
    assert!(jobserver.try_acquire());
    assert!(jobserver.try_acquire());
    // Empty now: the answer comes at once instead of waiting.
    assert!(!jobserver.try_acquire());
    assert_eq!(jobserver.held(), 2);
    jobserver.release();
    assert!(jobserver.try_acquire(), "a released token is free again");
    jobserver.release();
    jobserver.release();
    jobserver.release();
    assert_eq!(jobserver.held(), 0);
    let mut back = [0u8; 2];
    drain.read_exact(&mut back).unwrap();
    assert_eq!(&back, b"++", "both tokens given back");
}

#[cfg(target_os = "linux")]
#[test]
fn jobserver_on_an_inherited_pipe() {
    use std::os::fd::AsRawFd;
    let _guard = lock();
    let (reader, writer) = std::io::pipe().unwrap();
    let (r, w) = (reader.as_raw_fd(), writer.as_raw_fd());
    for makeflags in [
        format!("-j --jobserver-fds={r},{w} --jobserver-auth={r},{w}"),
        format!("--jobserver-fds={r},{w}"),
    ] {
        exercise(&makeflags, &writer, &reader);
    }
}

#[cfg(unix)]
#[test]
fn jobserver_on_a_fifo() {
    let _guard = lock();
    let dir = scratch("fifo");
    let fifo = dir.join("jobserver");
    let _ = std::fs::remove_file(&fifo);
    let made = std::process::Command::new("mkfifo")
        .arg(&fifo)
        .status()
        .unwrap();
    assert!(made.success());
    let makeflags = format!("-j4 --jobserver-auth=fifo:{}", fifo.display());
    // Opened read and write, so that neither open waits for the other end.
    let end = File::options().read(true).write(true).open(&fifo).unwrap();
    exercise(&makeflags, &end, &end);
}

#[test]
fn no_jobserver_without_one_that_can_be_read() {
    let _guard = lock();
    let dir = scratch("not-a-fifo");
    let file = dir.join("plain");
    std::fs::write(&file, "").unwrap();
    for makeflags in [
        "-j4".to_owned(),
        format!("--jobserver-auth=fifo:{}", file.display()),
        format!("--jobserver-auth=fifo:{}", dir.join("missing").display()),
        "--jobserver-auth=999999,999998".to_owned(),
        "--jobserver-auth=x,y".to_owned(),
    ] {
        assert!(
            cxx::jobserver::Jobserver::from_makeflags(&makeflags).is_none(),
            "{makeflags}"
        );
    }
}

fn scratch(name: &str) -> PathBuf {
    let dir = std::env::temp_dir().join(format!(
        "velmora-build-modules-{}-{name}",
        std::process::id()
    ));
    std::fs::create_dir_all(&dir).unwrap();
    dir
}
