//! The macros as users write them inside their own `macro_rules!` macros.
//!
//! A declarative macro hands each `$x:frag` on to a procedural macro as an
//! invisible group. rustc treats such a group as the fragment it holds: a
//! `$b:block` ends a match arm without a comma, and `fn $n() $b` or
//! `$v:vis fn` are ordinary function items. Each test below failed to
//! compile before the expanders looked through these groups.

use velmora::executor::block_on;
use velmora::future::{ready, FutureExt};

/// A select case whose handler is a macro fragment, followed by a second
/// case with no comma between them.
macro_rules! first_of {
    (block $handler:block) => {
        velmora::select_biased! {
            _ = ready(1).fuse() => $handler
            y = ready(2).fuse() => y * 100,
        }
    };
    (expr $handler:expr) => {
        velmora::select_biased! {
            _ = ready(1).fuse() => $handler
            y = ready(2).fuse() => y * 100,
        }
    };
    // A fragment that has itself been through a macro: groups in groups.
    (nested $handler:expr) => {
        first_of!(expr $handler)
    };
}

#[test]
fn a_block_fragment_ends_a_select_case_without_a_comma() {
    // The biased select runs the first case, whose handler is the fragment.
    assert_eq!(block_on(async { first_of!(block { 10 }) }), 10);
    assert_eq!(block_on(async { first_of!(expr { 20 }) }), 20);
    assert_eq!(block_on(async { first_of!(nested { 30 }) }), 30);
    // A labelled block is a block too.
    assert_eq!(block_on(async { first_of!(expr 'b: { break 'b 40 }) }), 40);
}

/// Async tests written by a macro, as test suites generate them.
macro_rules! async_test_with_body {
    ($name:ident, $body:block) => {
        #[velmora_test::test]
        async fn $name() $body
    };
}

macro_rules! async_test_with_visibility {
    ($v:vis $name:ident, $value:expr) => {
        #[velmora_test::test]
        $v async fn $name() {
            assert_eq!(ready($value).await, 7);
        }
    };
}

macro_rules! async_test_returning {
    ($name:ident -> $ret:ty, $body:block) => {
        #[velmora_test::test]
        async fn $name() -> $ret $body
    };
}

async_test_with_body!(body_from_a_block_fragment, {
    let (a, b) = velmora::join!(ready(3), ready(4));
    assert_eq!(a + b, 7);
});
async_test_with_visibility!(no_visibility_fragment, 7);
async_test_with_visibility!(pub(crate) crate_visibility_fragment, 7);
async_test_returning!(type_and_body_fragments -> Result<(), String>, {
    let v = ready(Ok::<u8, String>(7)).await?;
    assert_eq!(v, 7);
    Ok(())
});
