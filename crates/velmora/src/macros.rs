//! The user-facing macros. Each binds `__velmora_crate` to [`crate::__private`]
//! and forwards its tokens to the procedural macro of the same family; the
//! code that macro writes names every runtime item through that root.

/// Polls several futures side by side within the current task and yields the
/// tuple of their outputs, in operand order, once all have finished.
///
/// The expansion awaits, so it is used inside `async` code:
///
/// ```
/// use velmora::future::ready;
/// let pair = velmora::executor::block_on(async {
///     let (a, b) = velmora::join!(ready(1), async { "two" });
///     (a, b)
/// });
/// assert_eq!(pair, (1, "two"));
/// ```
#[macro_export]
macro_rules! join {
    ($($tokens:tt)*) => {{
        use $crate::__private as __velmora_crate;
        $crate::__private::join_internal! { $($tokens)* }
    }};
}

/// Polls several futures of `Result` output side by side; yields `Ok` of the
/// tuple of their success values, or the first `Err` that any of them yields.
///
/// The expansion awaits, so it is used inside `async` code.
///
/// ```
/// use velmora::future::ready;
/// let out = velmora::executor::block_on(async {
///     velmora::try_join!(ready(Ok::<u8, &str>(1)), ready(Err::<u8, &str>("no")))
/// });
/// assert_eq!(out, Err("no"));
/// ```
#[macro_export]
macro_rules! try_join {
    ($($tokens:tt)*) => {{
        use $crate::__private as __velmora_crate;
        $crate::__private::try_join_internal! { $($tokens)* }
    }};
}

/// Waits for the first of several fused futures to finish and runs the
/// handler of its case; the futures are tried in a random order on every
/// pass.
///
/// Cases are `pattern = future => handler`, plus an optional
/// `complete => handler` (every future has terminated) and an optional
/// `default => handler` (no future is ready; the select then does not wait).
/// Without a `default` case the expansion awaits.
///
/// ```
/// use velmora::future::{pending, ready, FutureExt};
/// let mut quick = ready(1).fuse();
/// let mut never = pending::<i32>().fuse();
/// let v = velmora::executor::block_on(async {
///     velmora::select! {
///         v = quick => v,
///         v = never => v,
///     }
/// });
/// assert_eq!(v, 1);
/// ```
///
/// A future named by a path is borrowed, not moved, so it must be a
/// [`FusedFuture`](crate::future::FusedFuture) (wrap it with
/// [`fuse`](crate::future::FutureExt::fuse)):
///
/// ```compile_fail,E0277
/// use velmora::task::Poll;
/// let mut unfused = velmora::future::poll_fn(|_| Poll::Ready(1));
/// velmora::select! { v = unfused => v, default => 0 };
/// ```
///
/// and [`Unpin`] (pin it first, e.g. with `Box::pin`):
///
/// ```compile_fail,E0277
/// use velmora::future::FutureExt;
/// let mut pinned_only = async { 1 }.fuse();
/// velmora::select! { v = pinned_only => v, default => 0 };
/// ```
#[macro_export]
macro_rules! select {
    ($($tokens:tt)*) => {{
        use $crate::__private as __velmora_crate;
        $crate::__private::select_internal! { $($tokens)* }
    }};
}

/// Like [`select!`], but tries the futures in the order of the cases, so an
/// earlier case wins when several are ready at once.
///
/// ```
/// use velmora::future::{ready, FutureExt};
/// let first = velmora::select_biased! {
///     v = ready("first").fuse() => v,
///     v = ready("second").fuse() => v,
///     default => "none",
/// };
/// assert_eq!(first, "first");
/// ```
#[macro_export]
macro_rules! select_biased {
    ($($tokens:tt)*) => {{
        use $crate::__private as __velmora_crate;
        $crate::__private::select_biased_internal! { $($tokens)* }
    }};
}

/// Merges two or more `Unpin` streams of one item type into one stream that
/// tries them in a fresh random order on every poll and ends when all have
/// ended.
///
/// ```
/// use velmora::stream::{iter, StreamExt};
/// let merged = velmora::stream_select!(iter([1, 2]), iter([10]));
/// let mut items = velmora::executor::block_on(merged.collect::<Vec<_>>());
/// items.sort();
/// assert_eq!(items, [1, 2, 10]);
/// ```
#[macro_export]
macro_rules! stream_select {
    ($($tokens:tt)*) => {{
        use $crate::__private as __velmora_crate;
        $crate::__private::stream_select_internal! { $($tokens)* }
    }};
}
