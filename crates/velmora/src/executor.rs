//! A minimal executor: [`block_on`] runs one future to completion on the
//! current thread.

use ::std::future::Future;
use ::std::pin::pin;
use ::std::sync::atomic::{AtomicBool, Ordering};
use ::std::sync::Arc;
use ::std::task::{Context, Poll, Wake, Waker};
use ::std::thread::{self, Thread};

/// Wakes the thread that runs `block_on`.
struct ThreadWaker {
    thread: Thread,
    /// Set by every wake and cleared by the executor before it polls again,
    /// so a wake that lands before the thread parks is not lost and a
    /// spurious unpark does not cause a poll.
    woken: AtomicBool,
}

impl Wake for ThreadWaker {
    fn wake(self: Arc<Self>) {
        self.wake_by_ref();
    }

    fn wake_by_ref(self: &Arc<Self>) {
        self.woken.store(true, Ordering::Release);
        self.thread.unpark();
    }
}

/// Runs `future` to completion on the current thread and returns its output.
///
/// The future is pinned on the stack and polled with a waker that unparks
/// this thread; between polls the thread sleeps until it is woken. Calls may
/// nest: an inner `block_on` only sleeps on its own wakes.
pub fn block_on<F: Future>(future: F) -> F::Output {
    let mut future = pin!(future);
    let signal = Arc::new(ThreadWaker {
        thread: thread::current(),
        woken: AtomicBool::new(false),
    });
    let waker = Waker::from(Arc::clone(&signal));
    let mut cx = Context::from_waker(&waker);
    loop {
        if let Poll::Ready(output) = future.as_mut().poll(&mut cx) {
            return output;
        }
        // `park` may return without an unpark; only the flag says whether a
        // wake really happened.
        while !signal.woken.swap(false, Ordering::Acquire) {
            thread::park();
        }
    }
}
