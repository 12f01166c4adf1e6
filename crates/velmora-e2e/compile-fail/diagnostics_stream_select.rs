// Diagnostics table, `stream_select!`: the operand list is parsed before
// the operands are counted, so a malformed list gets the parser's error at
// the offending token, never the count error.
use velmora::stream::repeat;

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

fn main() {}
