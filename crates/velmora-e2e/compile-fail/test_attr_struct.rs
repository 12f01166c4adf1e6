// The attribute goes on a function item with a body; anything else gets the
// item parser's error, at the offending token, and nothing is emitted.

#[velmora_test::test]
struct NotATest;
//~ 5:1 ERROR expected `fn`

#[velmora_test::test]
async fn without_a_body();
//~                      ^ ERROR expected `{`

fn main() {}
