// The call that replaces the body takes its spans from the body's last
// statement, so an error in the test's value points into the written body,
// not at the attribute.

#[velmora_test::test]
async fn wrong_tail_value() -> Result<(), String> {
    let code = velmora::future::ready(7u8).await;
    Err(code)
//~ ^ ERROR mismatched types
}

#[velmora_test::test]
async fn wrong_last_statement() -> Result<(), String> {
    velmora::future::ready(()).await;
    return Ok(1);
//~ ^ ERROR mismatched types
}

fn main() {}
