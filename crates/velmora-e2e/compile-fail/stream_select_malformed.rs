// A list that does not parse gives the parser's error at the offending
// token, never the count error.
use velmora::stream;

fn lone_comma() {
    let _ = velmora::stream_select!(,);
    //~                             ^ ERROR expected an expression
}

fn double_comma() {
    let _ = velmora::stream_select!(stream::repeat(1),, stream::repeat(2));
    //~                                               ^ ERROR expected an expression
}

fn missing_comma() {
    let _ = velmora::stream_select!(stream::repeat(1) stream::repeat(2));
    //~                                               ^ ERROR expected `,`
}

fn main() {}
