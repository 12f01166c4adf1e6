//! Test support: a waker that counts its wakes.
#![allow(dead_code)] // each test crate uses a different part

use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Arc;
use std::task::{Wake, Waker};

/// Counts how often it was woken.
#[derive(Default)]
pub struct WakeCounter {
    wakes: AtomicUsize,
}

impl WakeCounter {
    pub fn new() -> (Arc<Self>, Waker) {
        let counter = Arc::new(WakeCounter::default());
        let waker = Waker::from(Arc::clone(&counter));
        (counter, waker)
    }

    pub fn wakes(&self) -> usize {
        self.wakes.load(Ordering::SeqCst)
    }
}

impl Wake for WakeCounter {
    fn wake(self: Arc<Self>) {
        self.wake_by_ref();
    }

    fn wake_by_ref(self: &Arc<Self>) {
        self.wakes.fetch_add(1, Ordering::SeqCst);
    }
}

use std::cell::RefCell;
use std::future::Future;
use std::pin::Pin;
use std::rc::Rc;
use std::task::{Context, Poll};

/// A shared log of events, in the order they happened.
pub type Log = Rc<RefCell<Vec<String>>>;

pub fn log() -> Log {
    Rc::default()
}

pub fn entries(log: &Log) -> Vec<String> {
    log.borrow().clone()
}

/// A future that is pending (waking its task at once) for its first
/// `pending_polls` polls and then ready with `value`. Every poll appends
/// `name` to the log.
pub struct Steps<T> {
    pub name: &'static str,
    pub pending_polls: usize,
    pub value: Option<T>,
    pub log: Log,
}

pub fn steps<T>(name: &'static str, pending_polls: usize, value: T, log: &Log) -> Steps<T> {
    Steps {
        name,
        pending_polls,
        value: Some(value),
        log: Rc::clone(log),
    }
}

impl<T> Unpin for Steps<T> {}

impl<T> Future for Steps<T> {
    type Output = T;
    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<T> {
        self.log.borrow_mut().push(self.name.to_string());
        if self.pending_polls == 0 {
            Poll::Ready(self.value.take().expect("Steps polled after completion"))
        } else {
            self.pending_polls -= 1;
            cx.waker().wake_by_ref();
            Poll::Pending
        }
    }
}
