// A handler that a declarative macro hands over as a fragment may go without
// a comma only when the fragment holds a block, as in a `match`; an `if`
// still needs one.
use velmora::future::{ready, FutureExt};

macro_rules! first_of {
    ($handler:expr) => {
        velmora::select_biased! {
            _ = ready(1).fuse() => $handler
            y = ready(2).fuse() => y,
//~         ^ ERROR expected `,`
        }
    };
}

async fn if_fragment_needs_a_comma() -> i32 {
    first_of!(if true { 1 } else { 0 })
}

fn main() {}
