// Fewer than two operands: the fixed count error at the invocation, with or
// without a trailing comma, and nothing of the merged stream.
use velmora::stream;

fn one_operand() {
    let _ = velmora::stream_select!(stream::iter(vec![1]));
    //~     ^ ERROR stream select macro needs at least two arguments.
}

fn one_operand_and_a_comma() {
    let _ = velmora::stream_select!(stream::repeat(1),);
    //~     ^ ERROR stream select macro needs at least two arguments.
}

fn zero_operands() {
    let _ = velmora::stream_select!();
    //~     ^ ERROR stream select macro needs at least two arguments.
}

fn main() {}
