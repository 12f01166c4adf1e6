//! Futures: the standard [`Future`] trait, the [`FusedFuture`] marker of a
//! future that knows it has finished, the [`FutureExt`] extension trait, and
//! a few small futures.

pub use ::core::future::Future;

mod ext;
mod fuse;
mod fused;
mod maybe_done;
mod pending;
mod poll_fn;
mod ready;

pub use ext::FutureExt;
pub use fuse::Fuse;
pub use fused::FusedFuture;
pub use maybe_done::{maybe_done, MaybeDone, OutputOf};
pub use pending::{pending, Pending};
pub use poll_fn::{poll_fn, PollFn};
pub use ready::{ready, Ready};
