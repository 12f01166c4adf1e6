//! The crossing between rustc and the C++ core, seen from real programs: the
//! tokens an invocation hands over come back as the compiler's own trees
//! (texts, spacing, delimiters, spans and hygiene intact). Deep nesting on
//! the way is tested in `robustness.rs`.

use velmora::executor::block_on;
use velmora::future::ready;

#[test]
fn operands_of_every_token_kind_come_back_intact() {
    let r#match = 3u8;
    let (raw, bytes, cstr, negative, ch, raw_str, nested, shifted) = block_on(async {
        velmora::join!(
            ready(r#match),
            ready(b"\x00\xff" as &[u8]),
            ready(c"nul\tterminated"),
            ready(-1i8),
            ready('\u{1F600}'),
            ready(r#"raw "quoted" \n"#),
            async { [(1.5e3_f64, { 0x10_u64 })] },
            async { 1u32 << 3 >> 1 },
        )
    });
    assert_eq!(raw, 3);
    assert_eq!(bytes, [0u8, 255]);
    assert_eq!(cstr.to_bytes(), b"nul\tterminated");
    assert_eq!(negative, -1);
    assert_eq!(ch, '😀');
    assert_eq!(raw_str, "raw \"quoted\" \\n");
    assert_eq!(nested, [(1500.0, 16)]);
    assert_eq!(shifted, 4);
}

#[test]
fn names_in_operands_resolve_where_they_were_written() {
    // The operands keep the caller's spans, so `x` and `_fut0` are the
    // caller's locals. Had they been respanned to the call site (inside the
    // `velmora::join!` wrapper), `x` would not resolve and `_fut0` would name
    // the expansion's own binding.
    let x = 5;
    let _fut0 = "a caller's variable named like an expansion binding";
    let (a, b) = block_on(async move { velmora::join!(async move { x * 2 }, ready(_fut0)) });
    assert_eq!(
        (a, b),
        (10, "a caller's variable named like an expansion binding")
    );
}

macro_rules! join_fragments {
    ($a:expr, $b:literal, $c:ident, $($rest:tt)*) => {
        velmora::join!(ready($a * 3), ready($b), ready($c), $($rest)*)
    };
}

#[test]
fn fragments_of_a_declarative_macro_cross_as_undelimited_groups() {
    // `$a:expr` arrives as an undelimited group, which keeps `1 + 2` one
    // operand of `*`: 9, where the bare tokens `1 + 2 * 3` would give 7.
    let c = 'c';
    let (a, b, c, d) = block_on(async { join_fragments!(1 + 2, "lit", c, async { 4 }) });
    assert_eq!((a, b, c, d), (9, "lit", 'c', 4));
}
