// Malformed select input: each error at the token that breaks the grammar.
use velmora::future::ready;

async fn missing_comma_after_handler() {
    let mut f = ready(1);
    let mut g = ready(2);
    let _ = velmora::select! { a = f => a b = g => b };
    //~                                   ^ ERROR expected `,`
}

async fn missing_comma_after_if_handler() {
    let mut f = ready(1);
    let mut g = ready(2);
    let c = true;
    let _ = velmora::select_biased! { a = f => if c { a } else { 0 } b = g => b };
    //~                                                              ^ ERROR expected `,`
}

async fn complete_is_no_pattern() {
    let mut f = ready(1);
    let _ = velmora::select! { complete = f => 1 };
    //~                                 ^ ERROR expected `=>`
}

async fn missing_future() {
    let _ = velmora::select! { a => 1 };
    //~                          ^ ERROR expected `=`
}

async fn double_comma() {
    let mut f = ready(1);
    let _ = velmora::select! { a = f => a,, complete => 0 };
    //~                                   ^ ERROR expected a pattern
}

fn main() {}
