//! Every macro in a scope where the prelude's `Option`, `Some` and `panic!`
//! mean something else: the expansions name them by paths that no user item
//! can shadow, so they compile and behave as anywhere else.

// The names a careless expansion would pick up.
#[allow(dead_code)]
enum Option {}
#[allow(dead_code)]
struct Some;
#[allow(unused_macros)]
macro_rules! panic {
    ($($t:tt)*) => {
        compile_error!("the user's own `panic!` was expanded")
    };
}

use velmora::executor::block_on;
use velmora::future::{pending, ready, FutureExt};
use velmora::stream::{iter, Stream, StreamExt};

#[test]
fn join_and_try_join() {
    let (a, b) = block_on(async { velmora::join!(ready(1), async { 2 }) });
    assert_eq!((a, b), (1, 2));
    let both: Result<(u8, u8), ()> =
        block_on(async { velmora::try_join!(ready(Ok(3)), ready(Ok(4))) });
    assert_eq!(both, Ok((3, 4)));
}

#[test]
fn select_and_select_biased() {
    let v = block_on(async {
        let mut never = pending::<u8>().fuse();
        velmora::select! {
            v = ready(5).fuse() => v,
            v = never => v,
        }
    });
    assert_eq!(v, 5);
    let w = velmora::select_biased! {
        x = ready(6).fuse() => x,
        default => 0,
        complete => 7,
    };
    assert_eq!(w, 6);
}

#[test]
fn stream_select_merges() {
    let mut items: Vec<u8> = block_on(velmora::stream_select!(iter([1, 2]), iter([3])).collect());
    items.sort_unstable();
    assert_eq!(items, [1, 2, 3]);
    let merged = velmora::stream_select!(iter([1u8]), iter([2u8]));
    assert_eq!(merged.size_hint(), (2, ::core::option::Option::Some(2)));
}

#[velmora_test::test]
async fn the_async_test_attribute() {
    assert_eq!(velmora::join!(ready(8)), (8,));
}
