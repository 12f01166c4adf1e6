//! Async test functions.
//!
//! Put `#[velmora_test::test]` on an `async fn` to make it a test: the
//! attribute turns it into an ordinary `#[test]` function whose body runs,
//! as an `async` block, to completion on the test's thread through
//! [`velmora::executor::block_on`]. Write the test as usual, with `.await`
//! and the `velmora` macros in its body.
//!
//! # Grammar
//!
//! ```text
//! #[velmora_test::test]
//! other attributes
//! visibility async qualifiers fn name() -> ReturnType { body }
//! ```
//!
//! - The attribute takes no arguments; any argument, even `#[test(,)]`, is
//!   the compile error "invalid argument".
//! - It goes on a function item with a body: on anything else rustc reports
//!   the parser's error ("expected `fn`"), and a function that is not
//!   `async` gets "Only async functions are supported" at its `fn`.
//!
//! # What it writes
//!
//! ```text
//! #[::core::prelude::v1::test]
//! other attributes
//! visibility qualifiers fn name() -> ReturnType {
//!     inner attributes
//!     ::velmora_test::__private::block_on(async { body })
//! }
//! ```
//!
//! Only the `async` keyword is taken away and the body wrapped; the rest of
//! the function stays as written. So:
//!
//! - other attributes such as `#[should_panic]` or `#[ignore]` keep working,
//!   and inner attributes (`#![allow(…)]`) stay at the top of the body;
//! - the function's value is the test's value, so a test may return a
//!   `Result` and use `?`;
//! - the test runs on the thread that the test harness gives it, with no
//!   other runtime: a future that is woken from another thread resumes
//!   there, and a future that is never woken makes the test hang.
//!
//! # Examples
//!
//! ```
//! #[velmora_test::test]
//! async fn answers() {
//!     let v = velmora::future::ready(42).await;
//!     assert_eq!(v, 42);
//! }
//!
//! #[velmora_test::test]
//! async fn may_fail() -> Result<(), std::num::ParseIntError> {
//!     let (a, b) = velmora::join!(async { "4".parse::<u8>() }, async { 2 });
//!     assert_eq!(a? * b, 8);
//!     Ok(())
//! }
//!
//! #[velmora_test::test]
//! #[should_panic(expected = "boom")]
//! async fn panics() {
//!     panic!("boom");
//! }
//! # fn main() {}
//! ```
//!
//! (A documentation example is not built as a test crate, so rustc drops
//! `#[test]` functions from it: above, the attribute is expanded and its
//! errors would show, but the tests are not run. In a crate of your own,
//! `cargo test` runs them.)
//!
//! A function that is not `async` is rejected:
//!
//! ```compile_fail
//! #[velmora_test::test]
//! fn not_async() {}
//! # fn main() {}
//! ```
//!
//! and so is an argument:
//!
//! ```compile_fail
//! #[velmora_test::test(flavor = "multi_thread")]
//! async fn with_an_argument() {}
//! # fn main() {}
//! ```

#![warn(missing_docs)]

/// Makes an `async fn` a test that runs on the current thread; see the
/// [crate documentation](crate) for its grammar and what it writes.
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
