// Syntax that rustc parses and then gates, inside the macros' operands: a
// `yield` in a select handler and a `try` block in a join operand. rustc
// reports only its own feature-gate errors (E0658) at those tokens; the
// macros take the syntax as rustc's parser does and hand it back. rustc
// reports the `yield` gate twice: once as it parses the handler it is given
// back, once for the crate. The `yield` stands in a coroutine closure: in the
// async block that a select is written in, rustc would also report that
// async coroutines do not yield (E0727), an error of its own but no gate.
use velmora::future::{ready, FutureExt};

async fn yield_in_a_select_handler() {
    let _ = velmora::select! {
        r = ready(1).fuse() => #[coroutine] move || yield r,
        //~                    ^ ERROR attributes on expressions are experimental
        //~                    ^ ERROR the `#[coroutine]` attribute is an experimental feature
        //~                                         ^ ERROR yield syntax is experimental
        //~                                         ^ ERROR yield syntax is experimental
    };
}

async fn try_block_in_a_join_operand() {
    let _ = velmora::join!(async { let v: Option<u8> = try { 1 }; v }, ready(2));
    //~                                                ^ ERROR `try` expression is experimental
}

fn main() {}
