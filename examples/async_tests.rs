//! Async tests with `#[velmora_test::test]`.
//!
//!     cargo test -p velmora-e2e --example async_tests

fn main() {
    println!("run me with: cargo test -p velmora-e2e --example async_tests");
}

#[cfg(test)]
mod tests {
    use std::thread;

    use velmora::future::ready;
    use velmora::stream::{channel, StreamExt};

    #[velmora_test::test]
    async fn awaits_a_future() {
        assert_eq!(ready(2).await * 21, 42);
    }

    // A value sent from another thread wakes the test's thread.
    #[velmora_test::test]
    async fn receives_from_another_thread() {
        let (tx, mut rx) = channel();
        let producer = thread::spawn(move || tx.send("hello"));
        assert_eq!(rx.next().await, Some("hello"));
        producer.join().unwrap();
    }

    // A test may return a `Result` and use `?`.
    #[velmora_test::test]
    async fn returns_a_result() -> Result<(), std::num::ParseIntError> {
        let (a, b) = velmora::try_join!(async { "6".parse::<u8>() }, async { "7".parse::<u8>() })?;
        assert_eq!(a * b, 42);
        Ok(())
    }

    #[velmora_test::test]
    #[should_panic(expected = "no `complete =>` handler")]
    async fn a_select_over_finished_futures_panics() {
        let mut done = ready(1);
        velmora::select! { v = done => assert_eq!(v, 1) }
        velmora::select! { _ = done => {} }
    }
}
