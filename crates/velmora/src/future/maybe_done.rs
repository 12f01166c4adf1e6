use super::{FusedFuture, Future};
use ::core::mem;
use ::core::pin::Pin;
use ::core::task::{Context, Poll};

/// A future that runs an inner future to completion and keeps its output
/// (of type `O`, the inner future's output) until it is taken. Made by
/// [`maybe_done`].
///
/// Its own output is `()`: once the inner future has finished, every poll
/// returns `Ready(())` again, until [`take_output`](MaybeDone::take_output)
/// moves the output out. Polling it after that panics.
#[derive(Debug)]
#[must_use = "futures do nothing unless polled"]
pub enum MaybeDone<F, O = <F as Future>::Output> {
    /// The inner future, still running.
    Future(F),
    /// The output of the finished inner future.
    Done(O),
    /// The output has been taken.
    Gone,
}

/// Wraps `future` in a [`MaybeDone`].
pub fn maybe_done<F: Future>(future: F) -> MaybeDone<F> {
    MaybeDone::Future(future)
}

// The output is never pinned (it is moved out by `take_output`), so only the
// inner future decides whether `MaybeDone` may move.
impl<F: Unpin, O> Unpin for MaybeDone<F, O> {}

impl<F, O> MaybeDone<F, O> {
    /// A mutable reference to the output, if the inner future has finished
    /// and the output has not been taken.
    pub fn output_mut(self: Pin<&mut Self>) -> Option<&mut O> {
        // SAFETY: only the `Done` payload is handed out, and it is not pinned.
        match unsafe { self.get_unchecked_mut() } {
            MaybeDone::Done(output) => Some(output),
            _ => None,
        }
    }

    /// Moves the output out, if the inner future has finished and the output
    /// has not been taken yet; the state is then [`MaybeDone::Gone`].
    pub fn take_output(self: Pin<&mut Self>) -> Option<O> {
        // SAFETY: the value is replaced only in the `Done` state, which holds
        // no inner future, so nothing pinned is moved.
        let this = unsafe { self.get_unchecked_mut() };
        if !matches!(this, MaybeDone::Done(_)) {
            return None;
        }
        match mem::replace(this, MaybeDone::Gone) {
            MaybeDone::Done(output) => Some(output),
            _ => unreachable!("state checked just above"),
        }
    }
}

impl<F, O: OutputOf<F>> Future for MaybeDone<F, O> {
    type Output = ();

    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<()> {
        // SAFETY: the inner future is pinned where it stands and is dropped
        // in place by `Pin::set`, never moved.
        let output = match unsafe { self.as_mut().get_unchecked_mut() } {
            MaybeDone::Future(future) => match O::poll(unsafe { Pin::new_unchecked(future) }, cx) {
                Poll::Ready(output) => output,
                Poll::Pending => return Poll::Pending,
            },
            MaybeDone::Done(_) => return Poll::Ready(()),
            MaybeDone::Gone => panic!("MaybeDone polled after its output was taken"),
        };
        self.set(MaybeDone::Done(output));
        Poll::Ready(())
    }
}

/// `Self` is the output of the future `F`: the bound of `MaybeDone`'s
/// `Future` implementation, written on the output rather than on `F`. For a
/// `join!` operand that is no future, the output is an error type once rustc
/// has reported the operand, and an unmet bound on an error type is not
/// reported again: the operand's own error is the only one.
pub trait OutputOf<F>: Sized {
    /// Polls `future`.
    fn poll(future: Pin<&mut F>, cx: &mut Context<'_>) -> Poll<Self>;
}

// Not recommended, so that rustc reports the bound on the output (silenced
// for an error type), not this implementation's bound on `F`.
#[diagnostic::do_not_recommend]
impl<F: Future<Output = O>, O> OutputOf<F> for O {
    fn poll(future: Pin<&mut F>, cx: &mut Context<'_>) -> Poll<O> {
        future.poll(cx)
    }
}

/// Terminated once the output has been taken; a finished `MaybeDone` whose
/// output is still held may be polled again (it answers `Ready(())`).
impl<F, O: OutputOf<F>> FusedFuture for MaybeDone<F, O> {
    fn is_terminated(&self) -> bool {
        matches!(self, MaybeDone::Gone)
    }
}
