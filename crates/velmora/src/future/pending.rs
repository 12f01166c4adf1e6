use super::{FusedFuture, Future};
use ::core::fmt;
use ::core::marker::PhantomData;
use ::core::pin::Pin;
use ::core::task::{Context, Poll};

/// A future that never completes. Made by [`pending`].
#[must_use = "futures do nothing unless polled"]
pub struct Pending<T> {
    _output: PhantomData<fn() -> T>,
}

/// Makes a future that is pending forever.
pub fn pending<T>() -> Pending<T> {
    Pending {
        _output: PhantomData,
    }
}

impl<T> fmt::Debug for Pending<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("Pending")
    }
}

impl<T> Clone for Pending<T> {
    fn clone(&self) -> Self {
        pending()
    }
}

impl<T> Future for Pending<T> {
    type Output = T;

    fn poll(self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<T> {
        Poll::Pending
    }
}

/// Never terminated: it never finishes, so a select keeps waiting on it
/// rather than counting it as done.
impl<T> FusedFuture for Pending<T> {
    fn is_terminated(&self) -> bool {
        false
    }
}
