//! Helpers for the code that the select and stream-select macros write. Not
//! meant to be called directly.
#![doc(hidden)]

use crate::future::FusedFuture;
use ::std::cell::Cell;
use ::std::collections::hash_map::RandomState;
use ::std::hash::{BuildHasher, Hasher};

/// Compiles only when the argument is a [`FusedFuture`].
#[inline(always)]
pub fn assert_fused_future<T: FusedFuture + ?Sized>(_: &T) {}

/// Compiles only when the argument's type is [`Unpin`].
#[inline(always)]
pub fn assert_unpin<T: PolledInPlace + ?Sized>(_: &T) {}

/// [`Unpin`], under a name whose error tells a `select!` user what to do
/// about a future given by path that is not.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be polled in place: it is not `Unpin`",
    label = "a future given by path must be `Unpin`",
    note = "pin it with `pin!` or `Box::pin` before the `select!`"
)]
pub trait PolledInPlace: Unpin {}

#[diagnostic::do_not_recommend]
impl<T: Unpin + ?Sized> PolledInPlace for T {}

/// Puts the elements of `slice` in a uniformly random order, in place.
pub fn shuffle<T>(slice: &mut [T]) {
    // Fisher–Yates: position i takes a uniform pick among positions 0..=i.
    for i in (1..slice.len()).rev() {
        let j = random_below(i as u64 + 1) as usize;
        slice.swap(i, j);
    }
}

thread_local! {
    /// State of this thread's generator, seeded once from the standard
    /// library's per-process randomness.
    static RNG_STATE: Cell<u64> = Cell::new(seed());
}

fn seed() -> u64 {
    // `RandomState` keys are random per thread; hashing a constant with them
    // yields a random 64-bit seed without any other source.
    let mut hasher = RandomState::new().build_hasher();
    hasher.write_u64(0x5eed);
    hasher.finish()
}

/// One step of wyrand: fast, full period over any 64-bit state (zero included).
fn next_u64() -> u64 {
    RNG_STATE.with(|state| {
        let s = state.get().wrapping_add(0xa076_1d64_78bd_642f);
        state.set(s);
        let m = u128::from(s) * u128::from(s ^ 0xe703_7ed1_a0b4_28db);
        ((m >> 64) as u64) ^ (m as u64)
    })
}

/// A uniform draw from `0..bound` (`bound > 0`), by multiply-and-reject:
/// the high half of `x * bound` is uniform once the low halves that would
/// over-represent some results are rejected.
fn random_below(bound: u64) -> u64 {
    debug_assert!(bound > 0);
    let mut m = u128::from(next_u64()) * u128::from(bound);
    if (m as u64) < bound {
        let threshold = bound.wrapping_neg() % bound;
        while (m as u64) < threshold {
            m = u128::from(next_u64()) * u128::from(bound);
        }
    }
    (m >> 64) as u64
}

#[cfg(test)]
mod tests {
    use super::random_below;

    #[test]
    fn random_below_stays_in_range_and_reaches_both_ends() {
        for bound in [1u64, 2, 3, 7, u64::MAX] {
            let mut saw_zero = bound > 1000; // huge bounds: only the range is checked
            let mut saw_top = bound > 1000;
            for _ in 0..2000 {
                let v = random_below(bound);
                assert!(v < bound, "{v} >= {bound}");
                saw_zero |= v == 0;
                saw_top |= v == bound - 1;
            }
            assert!(saw_zero && saw_top, "bound {bound} missed an end");
        }
    }
}
