use super::Future;
use ::core::ops::DerefMut;
use ::core::pin::Pin;

/// A future that can tell whether it has finished and so must not be polled
/// again.
///
/// The select macros skip a case whose future reports `true`.
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a fused future",
    label = "not a fused future",
    note = "`select!` polls only fused futures: call `.fuse()` on it (`velmora::future::FutureExt`)",
    note = "a stream is not a future: use `stream.next()` to wait for its next item"
)]
pub trait FusedFuture: Future {
    /// Returns `true` once the future should no longer be polled.
    fn is_terminated(&self) -> bool;
}

impl<F: FusedFuture + ?Sized + Unpin> FusedFuture for &mut F {
    fn is_terminated(&self) -> bool {
        <F as FusedFuture>::is_terminated(&**self)
    }
}

impl<P> FusedFuture for Pin<P>
where
    P: DerefMut + Unpin,
    P::Target: FusedFuture,
{
    fn is_terminated(&self) -> bool {
        <P::Target as FusedFuture>::is_terminated(&**self)
    }
}
