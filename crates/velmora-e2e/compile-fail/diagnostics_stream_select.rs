// Diagnostics table, `stream_select!`: the operand list is parsed before
// the operands are counted, so a malformed list gets the parser's error at
// the offending token, never the count error.
use velmora::future::ready;
use velmora::stream::{repeat, StreamExt};

fn missing_comma() {
    let _ = velmora::stream_select!(repeat(1), repeat(2) repeat(3));
    //~                                                  ^ ERROR expected `,`
    let _ = velmora::stream_select!(repeat(1) => repeat(2));
    //~                                       ^ ERROR expected `,`
}

fn bad_expression() {
    let _ = velmora::stream_select!(, repeat(1), repeat(2));
    //~                             ^ ERROR expected an expression
}

fn unexpected_end() {
    let _ = velmora::stream_select!(repeat(1), repeat(2) +);
    //~     ^ ERROR unexpected end of input, expected an expression
    let _ = velmora::stream_select!(repeat(1), (repeat(2) +));
    //~                                                    ^ ERROR unexpected end of input, expected an expression
}

// A future among the operands: the merged stream is no stream, which rustc
// reports where it is used as one, with a note on what the operands must be.
async fn future_operand() {
    let mut merged = velmora::stream_select!(repeat(1), ready(2));
    let _ = merged.next().await;
    //~            ^ ERROR `StreamSelect<velmora::stream::Repeat<{integer}>, velmora::future::Ready<{integer}>>` is not a stream
}

fn main() {}
