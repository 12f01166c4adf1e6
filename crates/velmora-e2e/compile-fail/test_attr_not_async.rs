// Only an `async fn` can become an async test: the error points at `fn`.

#[velmora_test::test]
fn plain() {}
//~ 4:1 ERROR Only async functions are supported

#[velmora_test::test]
pub unsafe fn with_qualifiers() {}
//~        ^ ERROR Only async functions are supported

fn main() {}
