//! What the crate provides at run time: `__private::block_on`, which the
//! code that `#[velmora_test::test]` writes calls. The attribute itself is
//! tested in real programs in `crates/velmora-e2e/tests/async_test.rs`.

use velmora::future::ready;

#[test]
fn block_on_hands_back_the_value() {
    assert_eq!(
        velmora_test::__private::block_on(async { ready(3).await * 2 }),
        6
    );
}
