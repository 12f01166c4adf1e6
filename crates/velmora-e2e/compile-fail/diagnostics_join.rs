// Diagnostics table, `join!` and `try_join!`: one user mistake per line,
// with the message and the place rustc shows. An operand list is
// expressions separated by commas; each error is at the token that breaks
// that rule, at the invocation only when the input ends early, and at the
// closing delimiter when a group ends early.
use velmora::future::ready;

// Missing `,`: a third operand, a `=>`, a `;`.
async fn missing_comma() {
    let _ = velmora::join!(ready(1), ready(2) ready(3));
    //~                                       ^ ERROR expected `,`
    let _ = velmora::try_join!(ready(Ok::<u8, ()>(1)) => 3);
    //~                                               ^ ERROR expected `,`
    let _ = velmora::join!(ready(1); ready(2));
    //~                            ^ ERROR expected `,`
}

// Not an expression: a leading comma, a `let`, a chained comparison.
async fn bad_expression() {
    let _ = velmora::try_join!(, ready(Ok::<u8, ()>(1)));
    //~                        ^ ERROR expected an expression
    let _ = velmora::join!(let x = 1);
    //~                    ^ ERROR expected expression, found `let` statement
    let _ = velmora::join!(1 < 2 < 3);
    //~                          ^ ERROR comparison operators cannot be chained
}

// The input ends inside an operand: at the invocation.
async fn unexpected_end() {
    let _ = velmora::try_join!(ready(Ok::<u8, ()>(1)) +);
    //~     ^ ERROR unexpected end of input, expected an expression
    let _ = velmora::join!(ready(1) as);
    //~     ^ ERROR unexpected end of input, expected a type
    let _ = velmora::join!(ready(1).);
    //~     ^ ERROR unexpected end of input, expected identifier or integer
    let _ = velmora::join!(ready::<u8>::);
    //~     ^ ERROR unexpected end of input, expected identifier
}

// A group inside an operand ends early (at its closing delimiter) or holds
// tokens left over after its expression (at the first of them).
async fn inside_groups() {
    let _ = velmora::join!((ready(1) +));
    //~                               ^ ERROR unexpected end of input, expected an expression
    let _ = velmora::join!((ready(1) ready(2)));
    //~                              ^ ERROR expected `,`
    let _ = velmora::join!([ready(1); 3 4]);
    //~                                 ^ ERROR unexpected token
    let _ = velmora::join!({ ready(1) ready(2) });
    //~                               ^ ERROR expected `;`
    let _ = velmora::join!(ready(1)[0 1]);
    //~                               ^ ERROR unexpected token
}

// An inclusive range needs an end: the error is at `..=`, also when the
// input ends right after it.
async fn inclusive_range_without_end() {
    let _ = velmora::join!(ready(1..=));
    //~                           ^ ERROR inclusive range with no end
    let _ = velmora::join!(ready(0), ..=);
    //~                              ^ ERROR inclusive range with no end
}

// Type errors point at the operand, never at the whole invocation.

// `try_join!` of futures with different error types: at the operand whose
// error type differs from the first one's.
async fn different_error_types() {
    let _ = velmora::try_join!(ready(Ok::<u8, String>(1)), ready(Ok::<u8, i32>(2)));
    //~                                                    ^ ERROR mismatched types
}

// An operand that is not a future: one error, at that operand.
async fn not_a_future() {
    let _ = velmora::join!(1, ready(2));
    //~                    ^ ERROR `{integer}` is not a future
    let _ = velmora::try_join!(ready(Ok::<u8, ()>(1)), "two");
    //~                                                ^ ERROR `&str` is not a future
}

fn main() {}
