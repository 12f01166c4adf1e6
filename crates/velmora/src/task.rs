//! Task plumbing: the standard [`Context`], [`Poll`] and [`Waker`], and a
//! waker that does nothing.

pub use ::core::task::{Context, Poll, Waker};

use ::core::task::{RawWaker, RawWakerVTable};

unsafe fn noop_clone(_data: *const ()) -> RawWaker {
    NOOP_RAW
}

unsafe fn noop(_data: *const ()) {}

/// Clone, wake, wake-by-reference and drop of the no-op waker: none of them
/// touches the (null) data pointer, so the waker needs no allocation.
static NOOP_VTABLE: RawWakerVTable = RawWakerVTable::new(noop_clone, noop, noop, noop);

const NOOP_RAW: RawWaker = RawWaker::new(::core::ptr::null(), &NOOP_VTABLE);

// SAFETY: every function of the vtable is a valid no-op for any data pointer.
static NOOP_WAKER: Waker = unsafe { Waker::from_raw(NOOP_RAW) };

/// Returns a waker whose wake does nothing.
pub fn noop_waker() -> Waker {
    NOOP_WAKER.clone()
}

/// Returns a reference to a waker whose wake does nothing.
///
/// Useful to poll a future once without a task, e.g.
/// `Context::from_waker(noop_waker_ref())`.
pub fn noop_waker_ref() -> &'static Waker {
    &NOOP_WAKER
}
