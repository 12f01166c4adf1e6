//! A timer future driven by a thread of its own, shared by the examples.
//!
//! `Timer::after(d)` starts a thread that sleeps for `d`, marks the timer
//! as fired and wakes the task that last polled it. The timer is fused
//! (it reports when it has fired and been seen) and `Unpin`, so it can be
//! named by path in a `select!`.

use std::future::Future;
use std::pin::Pin;
use std::sync::{Arc, Mutex};
use std::task::{Context, Poll, Waker};
use std::thread;
use std::time::Duration;

use velmora::future::FusedFuture;

#[derive(Default)]
struct Shared {
    fired: bool,
    waker: Option<Waker>,
}

/// A future that is ready once its duration has passed.
pub struct Timer {
    shared: Arc<Mutex<Shared>>,
    /// Set once `poll` has returned `Ready`.
    done: bool,
}

impl Timer {
    pub fn after(duration: Duration) -> Timer {
        let shared = Arc::new(Mutex::new(Shared::default()));
        let for_thread = Arc::clone(&shared);
        thread::spawn(move || {
            thread::sleep(duration);
            let waker = {
                let mut state = for_thread.lock().unwrap();
                state.fired = true;
                state.waker.take()
            };
            // Wake outside the lock: the woken task may poll at once.
            if let Some(waker) = waker {
                waker.wake();
            }
        });
        Timer {
            shared,
            done: false,
        }
    }
}

impl Future for Timer {
    type Output = ();

    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<()> {
        let mut state = self.shared.lock().unwrap();
        if state.fired {
            drop(state);
            self.done = true;
            return Poll::Ready(());
        }
        // Keep the waker of the latest poll: the task may have moved.
        state.waker = Some(cx.waker().clone());
        Poll::Pending
    }
}

impl FusedFuture for Timer {
    fn is_terminated(&self) -> bool {
        self.done
    }
}
