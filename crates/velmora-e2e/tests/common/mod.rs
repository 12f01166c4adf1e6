//! Futures with a scripted life, shared by the integration tests.

use std::cell::RefCell;
use std::future::Future;
use std::pin::Pin;
use std::rc::Rc;
use std::task::{Context, Poll};

use velmora::future::FusedFuture;

/// The names of the futures polled, in poll order.
pub type PollLog = Rc<RefCell<Vec<&'static str>>>;

/// Pending for `pending_polls` polls (waking itself each time), then ready
/// with `value`, then terminated. Every poll is logged as `name`.
pub struct Scripted<T> {
    name: &'static str,
    pending_polls: usize,
    value: Option<T>,
    log: PollLog,
}

pub fn scripted<T>(
    name: &'static str,
    pending_polls: usize,
    value: T,
    log: &PollLog,
) -> Scripted<T> {
    Scripted {
        name,
        pending_polls,
        value: Some(value),
        log: log.clone(),
    }
}

impl<T: Unpin> Future for Scripted<T> {
    type Output = T;
    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<T> {
        self.log.borrow_mut().push(self.name);
        if self.pending_polls > 0 {
            self.pending_polls -= 1;
            cx.waker().wake_by_ref();
            return Poll::Pending;
        }
        Poll::Ready(self.value.take().expect("polled after completion"))
    }
}

impl<T: Unpin> FusedFuture for Scripted<T> {
    fn is_terminated(&self) -> bool {
        self.value.is_none()
    }
}
