//! `#[velmora_test::test]` turns async functions into tests.

use std::thread;
use velmora::future::ready;
use velmora::stream::{channel, StreamExt};

#[velmora_test::test]
async fn runs_the_body_to_completion() {
    let v = ready(20).await + ready(22).await;
    assert_eq!(v, 42);
}

#[velmora_test::test]
async fn waits_for_wakes_from_other_threads() {
    let (tx, rx) = channel();
    let feeder = thread::spawn(move || {
        for n in 0..10 {
            tx.send(n);
        }
    });
    let got: Vec<u32> = rx.collect().await;
    feeder.join().unwrap();
    assert_eq!(got, (0..10).collect::<Vec<_>>());
}

#[velmora_test::test]
async fn may_return_a_result() -> Result<(), String> {
    let n: u8 = "7".parse().map_err(|e| format!("{e}"))?;
    assert_eq!(n, 7);
    Ok(())
}

#[velmora_test::test]
#[should_panic(expected = "inside the async body")]
async fn keeps_should_panic() {
    ready(()).await;
    panic!("inside the async body");
}

#[test]
fn block_on_hands_back_the_value() {
    assert_eq!(
        velmora_test::__private::block_on(async { ready(3).await * 2 }),
        6
    );
}
