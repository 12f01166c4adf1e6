use super::{Fuse, Future};
use ::core::pin::Pin;
use ::core::task::{Context, Poll};

/// Methods available on every [`Future`].
pub trait FutureExt: Future {
    /// Polls an [`Unpin`] future without pinning it by hand.
    fn poll_unpin(&mut self, cx: &mut Context<'_>) -> Poll<Self::Output>
    where
        Self: Unpin,
    {
        Pin::new(self).poll(cx)
    }

    /// Wraps the future so that it is terminated once it has finished; see
    /// [`Fuse`].
    fn fuse(self) -> Fuse<Self>
    where
        Self: Sized,
    {
        Fuse::new(self)
    }
}

impl<F: Future + ?Sized> FutureExt for F {}
