// The attribute takes no arguments: any argument tokens, even a lone comma,
// are rejected at the arguments, before the item is looked at.

#[velmora_test::test(flavor = "multi_thread")]
//~                  ^ ERROR invalid argument
async fn with_arguments() {}

#[velmora_test::test(,)]
//~                  ^ ERROR invalid argument
async fn with_a_lone_comma() {}

// Not async either: still only the argument error.
#[velmora_test::test(x)]
//~                  ^ ERROR invalid argument
fn not_async_with_an_argument() {}

fn main() {}
