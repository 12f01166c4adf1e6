// Malformed `join!` and `try_join!` input: each error at the token that
// breaks the grammar, and nothing else reported for that invocation.
use velmora::future::ready;

async fn missing_comma() {
    let a = ready(1);
    let b = ready(2);
    let _ = velmora::join!(a b);
    //~                      ^ ERROR expected `,`
}

async fn lone_comma() {
    let _ = velmora::join!(,);
    //~                    ^ ERROR expected an expression
}

async fn double_comma() {
    let _ = velmora::try_join!(ready(Ok::<u8, ()>(1)),, ready(Ok::<u8, ()>(2)));
    //~                                               ^ ERROR expected an expression
}

async fn bad_operand() {
    let _ = velmora::join!(ready(1), ready(2) + = );
    //~                                         ^ ERROR expected an expression
}

async fn unfinished_operand() {
    let _ = velmora::join!(ready(1), ready(2) + );
    //~     ^ ERROR unexpected end of input, expected an expression
}

async fn missing_comma_before_group() {
    let _ = velmora::try_join!(ready(Ok::<u8, ()>(1)) { 0 });
    //~                                               ^ ERROR expected `,`
}

fn main() {}
