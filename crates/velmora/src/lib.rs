//! Asynchronous building blocks: futures, streams, a small executor, and the
//! `join!`, `try_join!`, `select!`, `select_biased!` and `stream_select!`
//! macros.
//!
//! The crate uses only the standard library. Its pieces are:
//!
//! - [`future`]: the [`Future`](future::Future) trait, [`FusedFuture`](future::FusedFuture),
//!   the [`FutureExt`](future::FutureExt) extension trait and small futures
//!   ([`maybe_done`](future::maybe_done), [`poll_fn`](future::poll_fn),
//!   [`ready`](future::ready), [`pending`](future::pending), [`Fuse`](future::Fuse)).
//! - [`task`]: [`Context`](task::Context), [`Poll`](task::Poll), [`Waker`](task::Waker)
//!   and a waker that does nothing ([`noop_waker`](task::noop_waker)).
//! - [`stream`]: the [`Stream`](stream::Stream) trait, [`StreamExt`](stream::StreamExt),
//!   simple sources and an unbounded [`channel`](stream::channel).
//! - [`executor`]: [`block_on`](executor::block_on), which runs one future to
//!   completion on the current thread.
//!
//! # The macros
//!
//! | Macro | Waits for | Value |
//! |---|---|---|
//! | [`join!`] | every future | the tuple of outputs |
//! | [`try_join!`] | every future, or the first `Err` | `Ok` of the tuple of successes, or that `Err` |
//! | [`select!`] | the first future to finish, tried in random order | the value of that case's handler |
//! | [`select_biased!`] | the first future to finish, tried in case order | the value of that case's handler |
//! | [`stream_select!`] | — (it builds a stream) | a stream of the items of all its streams |
//!
//! The async test attribute, `#[velmora_test::test]`, lives in the
//! `velmora-test` crate.
//!
//! ```
//! use velmora::executor::block_on;
//! use velmora::future::ready;
//!
//! let answer = block_on(async {
//!     let (a, b) = velmora::join!(ready(20), async { 22 });
//!     a + b
//! });
//! assert_eq!(answer, 42);
//! ```
//!
//! The macros are thin wrappers: each brings this crate's items into scope
//! under one private name and hands its input to the procedural macro that
//! writes the code (the `velmora-macro` crate). No other crate is needed at
//! run time, and a mistake in the macro's input is reported by rustc at the
//! offending token, as a syntax error of Rust itself would be.

#![forbid(unsafe_op_in_unsafe_fn)]
#![warn(missing_docs)]

pub mod async_await;
pub mod executor;
pub mod future;
mod macros;
pub mod stream;
pub mod task;

/// The items that the code written by the macros names, under the one path
/// root that the macros bind. Not part of the public API.
#[doc(hidden)]
pub mod __private {
    pub use crate::{async_await, future, stream, task};
    pub use ::core::option::Option;
    pub use ::core::option::Option::{None, Some};
    pub use ::core::pin::Pin;
    pub use ::core::result::Result::{Err, Ok};
    pub use ::velmora_macro::{
        join_internal, select_biased_internal, select_internal, stream_select_internal,
        try_join_internal,
    };
}
