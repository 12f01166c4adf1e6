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
//! The macros are thin wrappers: each brings this crate's items into scope
//! under one private name and hands its input to the procedural macro that
//! writes the code.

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
