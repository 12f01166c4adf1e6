//! Async test functions.
//!
//! Put `#[velmora_test::test]` on an `async fn` to make it a test: the
//! attribute turns it into an ordinary `#[test]` function whose body runs,
//! as an `async` block, to completion on the test's thread through
//! [`velmora::executor::block_on`]. The function's value is the test's
//! value, so a test may return a `Result`.
//!
//! ```
//! #[velmora_test::test]
//! async fn answers() {
//!     let v = velmora::future::ready(42).await;
//!     assert_eq!(v, 42);
//! }
//! # fn main() {}
//! ```
//!
//! The attribute takes no arguments, and other attributes such as
//! `#[should_panic]` or `#[ignore]` may stand beside it.

#![warn(missing_docs)]

/// Makes an `async fn` a test that runs on the current thread.
pub use ::velmora_macro::test_internal as test;

/// What the code written by the attribute calls. Not part of the public API.
#[doc(hidden)]
pub mod __private {
    use ::core::future::Future;

    /// Runs the test body to completion and returns its value.
    pub fn block_on<F: Future>(future: F) -> F::Output {
        ::velmora::executor::block_on(future)
    }
}
