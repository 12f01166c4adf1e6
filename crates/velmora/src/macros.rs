//! The user-facing macros. Each binds `__velmora_crate` to [`crate::__private`]
//! and forwards its tokens to the procedural macro of the same family; the
//! code that macro writes names every runtime item through that root.

/// Polls several futures side by side within the current task and yields the
/// tuple of their outputs, in operand order, once all have finished.
///
/// The expansion awaits, so it is used inside `async` code:
/// `let (a, b) = velmora::join!(fa, fb);`.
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
#[macro_export]
macro_rules! select {
    ($($tokens:tt)*) => {{
        use $crate::__private as __velmora_crate;
        $crate::__private::select_internal! { $($tokens)* }
    }};
}

/// Like [`select!`], but tries the futures in the order of the cases, so an
/// earlier case wins when several are ready at once.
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
#[macro_export]
macro_rules! stream_select {
    ($($tokens:tt)*) => {{
        use $crate::__private as __velmora_crate;
        $crate::__private::stream_select_internal! { $($tokens)* }
    }};
}
