//! An unbounded multi-producer, single-consumer channel whose receiving end
//! is a [`Stream`].

use super::Stream;
use ::std::collections::VecDeque;
use ::std::fmt;
use ::std::pin::Pin;
use ::std::sync::{Arc, Mutex, MutexGuard};
use ::std::task::{Context, Poll, Waker};

/// Makes an unbounded channel: values sent on any [`Sender`] come out of the
/// [`Receiver`] in the order they were sent.
pub fn channel<T>() -> (Sender<T>, Receiver<T>) {
    let shared = Arc::new(Shared {
        state: Mutex::new(State {
            queue: VecDeque::new(),
            senders: 1,
            receiver_alive: true,
            waker: None,
        }),
    });
    (
        Sender {
            shared: Arc::clone(&shared),
        },
        Receiver { shared },
    )
}

struct Shared<T> {
    state: Mutex<State<T>>,
}

struct State<T> {
    queue: VecDeque<T>,
    /// Number of live `Sender`s; the stream ends when it is zero and the
    /// queue is empty.
    senders: usize,
    receiver_alive: bool,
    /// The waker of the last poll that found the queue empty.
    waker: Option<Waker>,
}

impl<T> Shared<T> {
    fn lock(&self) -> MutexGuard<'_, State<T>> {
        // A panic while the lock is held cannot leave the state half-updated
        // (each update is a single push, pop or counter step), so a poisoned
        // lock is still safe to use.
        self.state
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner())
    }
}

/// The sending end of a [`channel`]; clone it for more producers.
pub struct Sender<T> {
    shared: Arc<Shared<T>>,
}

impl<T> Sender<T> {
    /// Queues `value` and wakes the receiver if it is waiting. If the
    /// [`Receiver`] has been dropped the value is dropped instead; see
    /// [`is_closed`](Sender::is_closed).
    pub fn send(&self, value: T) {
        let waker = {
            let mut state = self.shared.lock();
            if !state.receiver_alive {
                return;
            }
            state.queue.push_back(value);
            state.waker.take()
        };
        // Woken outside the lock: the receiver's task may poll at once.
        if let Some(waker) = waker {
            waker.wake();
        }
    }

    /// Returns `true` once the [`Receiver`] has been dropped, after which
    /// sent values are discarded.
    pub fn is_closed(&self) -> bool {
        !self.shared.lock().receiver_alive
    }
}

impl<T> Clone for Sender<T> {
    fn clone(&self) -> Self {
        self.shared.lock().senders += 1;
        Sender {
            shared: Arc::clone(&self.shared),
        }
    }
}

impl<T> Drop for Sender<T> {
    fn drop(&mut self) {
        let waker = {
            let mut state = self.shared.lock();
            state.senders -= 1;
            if state.senders == 0 {
                state.waker.take()
            } else {
                None
            }
        };
        // The last sender is gone: a waiting receiver must see the end.
        if let Some(waker) = waker {
            waker.wake();
        }
    }
}

impl<T> fmt::Debug for Sender<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("Sender").finish_non_exhaustive()
    }
}

/// The receiving end of a [`channel`]: a stream of the sent values that ends
/// once every [`Sender`] has been dropped and the queue is empty.
pub struct Receiver<T> {
    shared: Arc<Shared<T>>,
}

impl<T> Stream for Receiver<T> {
    type Item = T;

    fn poll_next(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<Option<T>> {
        let mut state = self.shared.lock();
        if let Some(value) = state.queue.pop_front() {
            return Poll::Ready(Some(value));
        }
        if state.senders == 0 {
            return Poll::Ready(None);
        }
        match &mut state.waker {
            Some(waker) if waker.will_wake(cx.waker()) => {}
            slot => *slot = Some(cx.waker().clone()),
        }
        Poll::Pending
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        let state = self.shared.lock();
        let queued = state.queue.len();
        (queued, (state.senders == 0).then_some(queued))
    }
}

impl<T> Drop for Receiver<T> {
    fn drop(&mut self) {
        let dropped = {
            let mut state = self.shared.lock();
            state.receiver_alive = false;
            state.waker = None;
            ::std::mem::take(&mut state.queue)
        };
        // Queued values are dropped outside the lock: their destructors may
        // use a sender of this very channel.
        drop(dropped);
    }
}

impl<T> fmt::Debug for Receiver<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("Receiver").finish_non_exhaustive()
    }
}
