// Diagnostics table, `select!` and `select_biased!`: one user mistake per
// function, with the message and the place rustc shows. Grammar errors
// point at the token that breaks the rule; only an input that ends where a
// token is still required points at the invocation, and an input that ends
// inside a group points at the group's closing delimiter.
use velmora::future::{ready, Fuse, FutureExt, Ready};
use velmora::stream::channel;

fn fut() -> Fuse<Ready<u8>> {
    ready(1).fuse()
}

// A case head without `=`.
async fn missing_eq() {
    let mut a = fut();
    let _ = velmora::select! { x a => x };
    //~                          ^ ERROR expected `=`
}

// A future case without `=>`.
async fn missing_fat_arrow() {
    let mut a = fut();
    let _ = velmora::select_biased! { x = a x };
    //~                                     ^ ERROR expected `=>`
}

// A `match` handler is not a block: a comma must follow it.
async fn missing_comma_after_match_handler() {
    let mut a = fut();
    let _ = velmora::select! { x = a => match x { _ => 0 } complete => 1 };
    //~                                                    ^ ERROR expected `,`
}

// A `;` where the comma belongs.
async fn semicolon_for_comma() {
    let mut a = fut();
    let _ = velmora::select! { x = a => x; complete => 0 };
    //~                                  ^ ERROR expected `,`
}

// Patterns: a binding with `@` and nothing after it, a tuple-struct pattern
// with two fields and no comma, a range with `..=` and no end.
async fn bad_patterns() {
    let mut a = fut();
    let _ = velmora::select! { x @ = a => 0 };
    //~                            ^ ERROR expected a pattern
    let _ = velmora::select! { Some(x y) = a => 0 };
    //~                               ^ ERROR expected `,`
    let _ = velmora::select! { 0..= = a => 0 };
    //~                         ^ ERROR inclusive range with no end
    let _ = velmora::select! { x = a => x, &mut = a => 0 };
    //~                                         ^ ERROR expected a pattern
}

// Expressions: no future between `=` and `=>`; a handler or future that
// stops inside a group; an index group holding two expressions.
async fn bad_expressions() {
    let mut a = fut();
    let _ = velmora::select! { x = => x };
    //~                            ^ ERROR expected an expression
    let _ = velmora::select! { x = a => (x + ) };
    //~                                      ^ ERROR unexpected end of input, expected an expression
    let _ = velmora::select! { x = (a + ) => 0 };
    //~                                 ^ ERROR unexpected end of input, expected an expression
    let _ = velmora::select! { x = a => [x; 3 4] };
    //~                                       ^ ERROR unexpected token
}

// The input ends where a token is still required: the error is at the
// invocation.
async fn unexpected_end() {
    let mut a = fut();
    let _ = velmora::select! { x = a => };
    //~     ^ ERROR unexpected end of input, expected an expression
    let _ = velmora::select! { x = a };
    //~     ^ ERROR unexpected end of input, expected `=>`
    let _ = velmora::select! { x };
    //~     ^ ERROR unexpected end of input, expected `=`
    let _ = velmora::select_biased! { x = a => x, default };
    //~     ^ ERROR unexpected end of input, expected `=>`
    let _ = velmora::select! { x = a => x, | };
    //~     ^ ERROR unexpected end of input, expected a pattern
}

// A second special case, after a future case: at the repeated keyword.
async fn duplicates() {
    let mut a = fut();
    let _ = velmora::select! { x = a => x, complete => 1, complete => 2 };
    //~                                                   ^ ERROR multiple `complete` cases found, only one allowed
    let _ = velmora::select_biased! { default => 1, x = a => x, default => 2 };
    //~                                                         ^ ERROR multiple `default` cases found, only one allowed
}

// `complete` and `default` are read as keywords at the head of a case, so
// they cannot start a pattern: `=>` is required right after them.
async fn keyword_heads() {
    let mut a = fut();
    let _ = velmora::select! { complete x => 0 };
    //~                                 ^ ERROR expected `=>`
    let _ = velmora::select! { default(x) = a => 0 };
    //~                               ^ ERROR expected `=>`
}

// A second block after a block handler starts a case, and a block is no
// pattern.
async fn block_after_block_handler() {
    let mut a = fut();
    let _ = velmora::select! { x = a => { 0 } { 1 } };
    //~                                       ^ ERROR expected a pattern
}

// Type errors point at the operand or the pattern, never at the whole
// invocation, and say what to do.

// A future that is not fused, given as an expression or by path.
async fn operand_not_fused() {
    let _ = velmora::select! { x = async { 1 } => x, complete => 0 };
    //~                            ^ ERROR `{async block@compile-fail/diagnostics_select.rs:117:36: 117:41}` is not a fused future
    let mut boxed = Box::pin(async { 2 });
    let _ = velmora::select! { x = boxed => x, complete => 0 };
    //~                            ^ ERROR `{async block@compile-fail/diagnostics_select.rs:119:30: 119:35}` is not a fused future
}

// A stream where a future belongs.
async fn stream_for_a_future() {
    let (_tx, mut rx) = channel::<u8>();
    let _ = velmora::select! { v = rx => v, complete => 0 };
    //~                            ^ ERROR `velmora::stream::Receiver<u8>` is not a fused future
}

// A future by path that is not `Unpin`.
async fn path_operand_not_unpin() {
    let mut fut = async { 1 }.fuse();
    let _ = velmora::select! { v = fut => v, complete => 0 };
    //~                            ^ ERROR `velmora::future::Fuse<{async block@compile-fail/diagnostics_select.rs:133:19: 133:24}>` cannot be polled in place: it is not `Unpin`
}

// A refutable pattern: write an irrefutable one, or match in the handler.
async fn refutable_pattern() {
    let _ = velmora::select! { x = fut() => x, Some(v) = ready(Some(1)).fuse() => v, complete => 0 };
    //~                                        ^ ERROR non-exhaustive patterns: `refutable_pattern::{closure#0}::__PrivResult::_1(None)` not covered
}

// A pattern of another type than the future's output.
async fn mistyped_pattern() {
    let _ = velmora::select! { (a, b) = ready(1).fuse() => a, complete => 0 };
    //~                        ^ ERROR mismatched types
}

// Handlers of different types: at the handler that differs from the first.
async fn handler_types_differ() {
    let _ = velmora::select! { x = fut() => x, y = fut() => "two" };
    //~                                                     ^ ERROR `match` arms have incompatible types
    let _ = velmora::select! { x = fut() => x, complete => "none" };
    //~                                                    ^ ERROR `match` arms have incompatible types
    let _ = velmora::select_biased! { x = fut() => x, default => "none" };
    //~                                                          ^ ERROR `match` arms have incompatible types
}

fn main() {}
