//! Compile-fail fixtures: the errors a fixture expects, the errors rustc
//! reports, and how the two are matched.
//!
//! A fixture states each expected error on an annotation line, a line that
//! starts (after indentation) with `//~`. Two forms:
//!
//! ```text
//!     let _ = velmora::join!(a b);
//! //~                          ^ ERROR expected `,`
//! //~ 12:1 ERROR some message
//! ```
//!
//! The caret form points at the error: its column is the caret's column, its
//! line the nearest line above that is not an annotation (so several carets
//! can point into one line). The explicit form gives `line:column` for the
//! places a caret cannot reach (columns 1 to 3). Messages are compared
//! exactly; columns count characters from 1, as rustc counts them. Every
//! error that rustc reports must be expected, and every expected error
//! reported. Warnings are not checked. No error may carry a suggested edit
//! outside the fixture (into the velmora crates, say): such a help is
//! itself a mismatch.
//!
//! A line `//@ edition: YEAR` chooses the edition the fixture is compiled
//! in (2021 otherwise).

use crate::json::{self, Json};

/// One error, expected or reported.
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct Diagnostic {
    pub line: usize,
    pub column: usize,
    pub message: String,
}

impl std::fmt::Display for Diagnostic {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "{}:{} ERROR {}", self.line, self.column, self.message)
    }
}

/// A reported error with what rustc printed for it.
#[derive(Debug, Clone)]
pub struct Reported {
    pub diagnostic: Diagnostic,
    /// The file of the position, when it is not the fixture.
    pub elsewhere: Option<String>,
    pub rendered: String,
    /// The files outside the fixture that a suggested edit would change.
    pub foreign_edits: Vec<String>,
}

/// The edition a fixture asks for with `//@ edition: YEAR`.
pub fn edition(source: &str) -> Option<&str> {
    source
        .lines()
        .find_map(|l| l.trim().strip_prefix("//@ edition:"))
        .map(str::trim)
}

/// The files, other than `fixture`, of the suggested replacements in the
/// children (helps, notes) of one diagnostic.
fn foreign_edits(msg: &Json, fixture: &str) -> Vec<String> {
    let mut files = Vec::new();
    for child in msg.get("children").map(Json::items).unwrap_or_default() {
        for span in child.get("spans").map(Json::items).unwrap_or_default() {
            let edits = span
                .get("suggested_replacement")
                .and_then(Json::as_str)
                .is_some();
            let file = span
                .get("file_name")
                .and_then(Json::as_str)
                .unwrap_or_default();
            if edits && file != fixture && !files.iter().any(|f| f == file) {
                files.push(file.to_owned());
            }
        }
    }
    files
}

/// The errors that the annotations of `source` expect.
pub fn expectations(source: &str) -> Result<Vec<Diagnostic>, String> {
    let mut expected = Vec::new();
    let mut code_line = None;
    for (index, line) in source.lines().enumerate() {
        let number = index + 1;
        let Some(at) = line.find("//~").filter(|&at| line[..at].trim().is_empty()) else {
            code_line = Some(number);
            continue;
        };
        let bad = |why: &str| format!("line {number}: {why}: {line}");
        let rest = &line[at + 3..];
        let body = rest.trim_start();
        let (position, tail) = if let Some(tail) = body.strip_prefix('^') {
            let caret_byte = line.len() - body.len();
            let column = line[..caret_byte].chars().count() + 1;
            let line = code_line.ok_or_else(|| bad("a caret with no code line above it"))?;
            ((line, column), tail)
        } else {
            let (place, tail) = body
                .split_once(char::is_whitespace)
                .ok_or_else(|| bad("expected `^` or LINE:COLUMN"))?;
            let (l, c) = place
                .split_once(':')
                .ok_or_else(|| bad("expected `^` or LINE:COLUMN"))?;
            let parse = |n: &str| n.parse::<usize>().ok().filter(|&n| n > 0);
            match (parse(l), parse(c)) {
                (Some(l), Some(c)) => ((l, c), tail),
                _ => return Err(bad("expected `^` or LINE:COLUMN")),
            }
        };
        let message = tail
            .trim_start()
            .strip_prefix("ERROR")
            .filter(|m| m.starts_with(char::is_whitespace))
            .map(str::trim)
            .filter(|m| !m.is_empty())
            .ok_or_else(|| bad("expected `ERROR message` after the position"))?;
        expected.push(Diagnostic {
            line: position.0,
            column: position.1,
            message: message.to_owned(),
        });
    }
    Ok(expected)
}

/// The errors in rustc's `--error-format=json` output for the crate whose
/// root is `fixture` (the path as given to rustc). A position inside a macro
/// of another file is followed out to the invocation in the fixture, the
/// place rustc's own report shows.
pub fn reported_errors(output: &str, fixture: &str) -> Result<Vec<Reported>, String> {
    let mut errors = Vec::new();
    for line in output.lines().filter(|l| l.starts_with('{')) {
        let msg = json::parse(line)?;
        if msg
            .get("$message_type")
            .and_then(Json::as_str)
            .is_some_and(|t| t != "diagnostic")
        {
            continue;
        }
        let level = msg.get("level").and_then(Json::as_str).unwrap_or_default();
        if !level.starts_with("error") {
            continue;
        }
        let message = msg
            .get("message")
            .and_then(Json::as_str)
            .unwrap_or_default()
            .to_owned();
        let spans = msg.get("spans").map(Json::items).unwrap_or_default();
        if spans.is_empty() && message.starts_with("aborting due to") {
            continue;
        }
        let primary = spans
            .iter()
            .find(|s| s.get("is_primary").and_then(Json::as_bool) == Some(true));
        let (line, column, elsewhere) = match primary {
            None => (0, 0, Some("(no position)".to_owned())),
            Some(span) => {
                let mut span = span;
                while span.get("file_name").and_then(Json::as_str) != Some(fixture) {
                    match span.get("expansion").and_then(|e| e.get("span")) {
                        Some(outer) => span = outer,
                        None => break,
                    }
                }
                let file = span
                    .get("file_name")
                    .and_then(Json::as_str)
                    .unwrap_or_default();
                let number = |key: &str| span.get(key).and_then(Json::as_u64).unwrap_or(0) as usize;
                let elsewhere = (file != fixture).then(|| file.to_owned());
                (number("line_start"), number("column_start"), elsewhere)
            }
        };
        let rendered = msg
            .get("rendered")
            .and_then(Json::as_str)
            .unwrap_or_default()
            .to_owned();
        errors.push(Reported {
            diagnostic: Diagnostic {
                line,
                column,
                message,
            },
            elsewhere,
            foreign_edits: foreign_edits(&msg, fixture),
            rendered,
        });
    }
    Ok(errors)
}

/// What differs between the expected and the reported errors; empty when
/// they match one to one.
pub fn mismatches(expected: &[Diagnostic], reported: &[Reported]) -> Vec<String> {
    let mut problems = Vec::new();
    if expected.is_empty() {
        problems.push(
            "the fixture expects no error (a compile-fail fixture must expect one)".to_owned(),
        );
    }
    for got in reported.iter().filter(|r| !r.foreign_edits.is_empty()) {
        problems.push(format!(
            "a help proposes an edit outside the fixture ({}): {}\n{}",
            got.foreign_edits.join(", "),
            got.diagnostic,
            got.rendered.trim_end()
        ));
    }
    let mut unmatched: Vec<&Reported> = reported.iter().collect();
    for want in expected {
        match unmatched
            .iter()
            .position(|r| r.elsewhere.is_none() && r.diagnostic == *want)
        {
            Some(i) => {
                unmatched.remove(i);
            }
            None => problems.push(format!("expected but not reported: {want}")),
        }
    }
    for got in unmatched {
        let place = got
            .elsewhere
            .as_deref()
            .map(|f| format!(" (in {f})"))
            .unwrap_or_default();
        problems.push(format!(
            "reported but not expected: {}{place}\n{}",
            got.diagnostic,
            got.rendered.trim_end()
        ));
    }
    problems
}

#[cfg(test)]
mod tests {
    use super::*;

    fn d(line: usize, column: usize, message: &str) -> Diagnostic {
        Diagnostic {
            line,
            column,
            message: message.to_owned(),
        }
    }

    #[test]
    fn reads_caret_and_explicit_annotations() {
        let source = "fn main() {\n    let x: u32 = \"é\" + y;\n    //~          ^ ERROR mismatched types\n//~                    ^ ERROR cannot find value `y` in this scope\n}\n//~ 1:1 ERROR a message: with `code`\n";
        assert_eq!(
            expectations(source).unwrap(),
            [
                d(2, 18, "mismatched types"),
                d(2, 24, "cannot find value `y` in this scope"),
                d(1, 1, "a message: with `code`"),
            ]
        );
        assert_eq!(expectations("// a plain comment\nfn f() {}\n").unwrap(), []);
    }

    #[test]
    fn rejects_malformed_annotations() {
        for bad in [
            "//~ ^ ERROR caret without code",
            "x\n//~ ^ error lowercase",
            "x\n//~ ^ ERROR",
            "x\n//~ ^ ERRORS m",
            "x\n//~ 0:1 ERROR m",
            "x\n//~ 1: ERROR m",
            "x\n//~ 1 ERROR m",
            "x\n//~ ERROR m",
        ] {
            assert!(expectations(bad).is_err(), "accepted {bad:?}");
        }
    }

    const FIXTURE: &str = "compile-fail/f.rs";

    fn error_line(message: &str, span: &str) -> String {
        format!(
            r#"{{"$message_type":"diagnostic","message":"{message}","level":"error","spans":[{span}],"rendered":"error: {message}\n"}}"#
        )
    }

    fn span(file: &str, line: usize, column: usize, primary: bool, expansion: &str) -> String {
        format!(
            r#"{{"file_name":"{file}","line_start":{line},"column_start":{column},"is_primary":{primary},"expansion":{expansion}}}"#
        )
    }

    #[test]
    fn reads_errors_and_follows_macro_expansions_into_the_fixture() {
        let inner = span(FIXTURE, 4, 5, false, "null");
        let middle = span(
            "crates/velmora/src/macros.rs",
            14,
            9,
            false,
            &format!(r#"{{"span":{inner}}}"#),
        );
        let output = [
            error_line("expected `,`", &span(FIXTURE, 4, 22, true, "null")),
            error_line(
                "unexpected end of input",
                &format!("{},{}", span(FIXTURE, 9, 9, false, "null"), span("crates/velmora/src/macros.rs", 14, 9, true, &format!(r#"{{"span":{middle}}}"#))),
            ),
            r#"{"$message_type":"diagnostic","message":"unused variable","level":"warning","spans":[],"rendered":""}"#.to_owned(),
            r#"{"$message_type":"diagnostic","message":"aborting due to 2 previous errors","level":"error","spans":[],"rendered":""}"#.to_owned(),
            r#"{"$message_type":"artifact","artifact":"x.rmeta","emit":"metadata"}"#.to_owned(),
            error_line("can't find crate", ""),
            error_line("in another file", &span("/elsewhere.rs", 1, 2, true, "null")),
        ]
        .join("\n");
        let got = reported_errors(&output, FIXTURE).unwrap();
        let summary: Vec<_> = got
            .iter()
            .map(|r| (r.diagnostic.clone(), r.elsewhere.clone()))
            .collect();
        assert_eq!(
            summary,
            [
                (d(4, 22, "expected `,`"), None),
                (d(4, 5, "unexpected end of input"), None),
                (
                    d(0, 0, "can't find crate"),
                    Some("(no position)".to_owned())
                ),
                (d(1, 2, "in another file"), Some("/elsewhere.rs".to_owned())),
            ]
        );
    }

    #[test]
    fn an_edit_suggested_outside_the_fixture_is_a_mismatch() {
        let child = |file: &str| {
            format!(
                r#"{{"message":"help","spans":[{{"file_name":"{file}","line_start":1,"column_start":1,"is_primary":true,"suggested_replacement":"x"}}]}}"#
            )
        };
        let line = |file: &str| {
            format!(
                r#"{{"$message_type":"diagnostic","message":"m","level":"error","spans":[{}],"children":[{},{{"message":"note","spans":[]}}],"rendered":""}}"#,
                span(FIXTURE, 2, 3, true, "null"),
                child(file)
            )
        };
        let output = [line("crates/velmora/src/macros.rs"), line(FIXTURE)].join("\n");
        let got = reported_errors(&output, FIXTURE).unwrap();
        assert_eq!(got[0].foreign_edits, ["crates/velmora/src/macros.rs"]);
        assert!(got[1].foreign_edits.is_empty());
        let problems = mismatches(&[d(2, 3, "m"), d(2, 3, "m")], &got);
        assert_eq!(problems.len(), 1, "{problems:?}");
        assert!(problems[0].starts_with("a help proposes an edit outside the fixture"));
        assert_eq!(edition("//@ edition: 2015\nfn main() {}"), Some("2015"));
        assert_eq!(edition("fn main() {}"), None);
    }

    #[test]
    fn matches_one_to_one_and_reports_every_difference() {
        let reported = |ds: &[Diagnostic]| -> Vec<Reported> {
            ds.iter()
                .map(|d| Reported {
                    diagnostic: d.clone(),
                    elsewhere: None,
                    rendered: String::new(),
                    foreign_edits: Vec::new(),
                })
                .collect()
        };
        let a = d(3, 7, "mismatched types");
        let b = d(5, 1, "expected `,`");
        assert!(mismatches(&[a.clone(), b.clone()], &reported(&[b.clone(), a.clone()])).is_empty());
        // Same message twice at one place: both must be reported.
        assert_eq!(
            mismatches(&[a.clone(), a.clone()], &reported(std::slice::from_ref(&a))).len(),
            1
        );
        // Wrong column, wrong message, wrong line: each is a mismatch both ways.
        for wrong in [
            d(3, 8, "mismatched types"),
            d(3, 7, "mismatched type"),
            d(4, 7, "mismatched types"),
        ] {
            let problems = mismatches(std::slice::from_ref(&a), &reported(&[wrong]));
            assert_eq!(problems.len(), 2, "{problems:?}");
            assert!(
                problems[0].starts_with("expected but not reported: 3:7 ERROR mismatched types")
            );
            assert!(problems[1].starts_with("reported but not expected: "));
        }
        // A reported error in another file never matches.
        let elsewhere = Reported {
            diagnostic: a.clone(),
            elsewhere: Some("lib.rs".into()),
            rendered: String::new(),
            foreign_edits: Vec::new(),
        };
        assert_eq!(mismatches(std::slice::from_ref(&a), &[elsewhere]).len(), 2);
        // A fixture that expects nothing is itself a mistake.
        assert_eq!(mismatches(&[], &[]).len(), 1);
    }
}
