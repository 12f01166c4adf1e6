//! The user-facing macros. Each binds `__velmora_crate` to [`crate::__private`]
//! and forwards its tokens to the procedural macro of the same family; the
//! code that macro writes names every runtime item through that root.

/// Polls several futures side by side within the current task and yields the
/// tuple of their outputs, in operand order, once all have finished.
///
/// # Grammar
///
/// ```text
/// join!( future_expression, future_expression, … )
/// ```
///
/// Any number of expressions separated by commas, an optional comma after
/// the last one. Each expression is evaluated once, in order, and must
/// produce a [`Future`](crate::future::Future); it need not be
/// [`Unpin`] or fused, because `join!` takes it over and pins it where it
/// stands.
///
/// # Semantics
///
/// - The expansion awaits, so it is used inside `async` code. Its value is
///   the tuple of outputs in operand order: `join!()` is `()`, `join!(a)` a
///   one-element tuple `(a_output,)`.
/// - Each time the joined future is polled, every operand is polled once, in
///   operand order, also after an earlier one was pending; an operand that
///   has finished keeps its output and is not polled again. No thread or
///   task is spawned: concurrency comes from interleaving the polls.
/// - Dropping the joined future (for example because it lost a
///   [`select!`](crate::select!)) drops every operand and every output not yet returned.
///
/// # Examples
///
/// ```
/// use velmora::executor::block_on;
/// use velmora::future::ready;
///
/// let (number, text, ()) = block_on(async {
///     velmora::join!(ready(1), async { "two" }, async {})
/// });
/// assert_eq!((number, text), (1, "two"));
///
/// // One operand still gives a tuple, no operand gives `()`.
/// let single: (u8,) = block_on(async { velmora::join!(ready(7),) });
/// assert_eq!(single, (7,));
/// let () = block_on(async { velmora::join!() });
/// ```
///
/// Operands that wait on each other make progress together, because each
/// poll of the join polls both:
///
/// ```
/// use velmora::executor::block_on;
/// use velmora::stream::{channel, StreamExt};
///
/// let (tx, mut rx) = channel();
/// let (received, ()) = block_on(async {
///     velmora::join!(
///         async { (rx.next().await, rx.next().await) },
///         async move {
///             tx.send("ping");
///             tx.send("pong");
///         },
///     )
/// });
/// assert_eq!(received, (Some("ping"), Some("pong")));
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
/// # Grammar
///
/// ```text
/// try_join!( future_expression, future_expression, … )
/// ```
///
/// The same as [`join!`](crate::join!): expressions separated by commas, an optional
/// trailing comma. Every operand's output is a `Result` with one common
/// error type; their success types may differ.
///
/// # Semantics
///
/// - The expansion awaits, so it is used inside `async` code. Its value is
///   `Ok((v0, v1, …))` with the success values in operand order (`Ok(())`
///   for no operand), or `Err(e)`.
/// - Each poll visits the operands in operand order and polls each once. The
///   first operand found finished with an error ends the `try_join!` at once
///   with that error; operands after it are not polled in that pass.
/// - When it returns an error, the other operands are dropped unfinished:
///   they were moved into the `try_join!` and are cancelled with it.
///
/// # Examples
///
/// ```
/// use velmora::executor::block_on;
/// use velmora::future::ready;
///
/// let both = block_on(async {
///     velmora::try_join!(ready(Ok::<u8, String>(1)), async { Ok::<_, String>("two") })
/// });
/// assert_eq!(both, Ok((1, "two")));
/// ```
///
/// An error wins even while another operand can never finish; that operand
/// is dropped:
///
/// ```
/// use velmora::executor::block_on;
/// use velmora::future::{pending, ready};
///
/// let out = block_on(async {
///     velmora::try_join!(pending::<Result<u8, &str>>(), ready(Err::<u8, &str>("no")))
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

/// Waits for the first of several futures to finish and runs the handler of
/// its case; the futures are tried in a fresh random order on every poll.
///
/// # Grammar
///
/// ```text
/// select! {
///     pattern = future_expression => handler,
///     …
///     complete => handler,
///     default => handler,
/// }
/// ```
///
/// - A *future case* is a pattern (alternatives with `|` allowed), `=`, an
///   expression producing the future, `=>` and the handler expression. The
///   pattern binds the future's output and must be irrefutable for it.
/// - `complete` and `default` are optional, at most one of each, anywhere
///   among the cases. At the head of a case they are read as keywords, so a
///   future case cannot bind a plain name `complete` (write `r#complete`).
/// - Handlers are separated by commas, as the arms of a `match`: the comma
///   is optional after a handler written as a block `{ … }` and after the
///   last case, and required otherwise (also after `if`, `match` or
///   `unsafe { … }` handlers).
///
/// # Semantics
///
/// - Without a `default` case the expansion awaits, so it is used inside
///   `async` code. Each poll of the task runs one pass: the futures that
///   have not terminated are polled once each, in an order shuffled anew
///   for that pass, until one is ready. Its output is matched against the
///   case's pattern and the case's handler runs; the handler's value is the
///   value of the `select!`. A pass in which every polled future was pending
///   suspends the task until one of them wakes it.
/// - A future that has terminated ([`FusedFuture::is_terminated`]) is
///   skipped without being polled. When every future has terminated (or
///   there is none), the `complete` handler runs; without a `complete` case
///   the select panics with "all futures in select! were completed,but no
///   `complete =>` handler was provided".
/// - With a `default` case the select never waits: it runs exactly one pass,
///   with a waker that does nothing, and runs the `default` handler if no
///   future was ready. It can then be used outside `async` code. The
///   `complete` rule still comes first: when every future has terminated,
///   the `complete` handler runs (or the select panics), not `default`.
///
/// # Patterns
///
/// A case's pattern must match every output of its future, as the pattern
/// of a `let` must: a name (`v`), `_`, or a tuple or struct of such
/// (`(a, b)`). A refutable pattern such as `Some(v)` for an `Option` output
/// is rejected at that pattern ("non-exhaustive patterns", naming the
/// macro's private result type). Bind the whole output and match inside the
/// handler instead:
///
/// ```
/// use velmora::future::{ready, FutureExt};
///
/// let v = velmora::select_biased! {
///     out = ready(Some(1)).fuse() => match out {
///         Some(v) => v,
///         None => 0,
///     },
///     default => 0,
/// };
/// assert_eq!(v, 1);
/// ```
///
/// # Which futures must be fused and `Unpin`, and what happens to the others
///
/// - A future given by a **path** (`fut`, `self::fut`) is only borrowed: it
///   stays with the caller, and can be polled again by a later `select!`,
///   typically in a loop. It must therefore be a
///   [`FusedFuture`](crate::future::FusedFuture), so that a later select can
///   tell that it has already finished instead of polling it again (wrap it
///   with [`FutureExt::fuse`](crate::future::FutureExt::fuse)), and
///   [`Unpin`], because it is polled in place through a plain `&mut`
///   borrow that the select cannot keep pinned (pin it first, for example
///   with `Box::pin`). Both are checked at compile time.
/// - Any **other expression** (`make()`, `async { … }.fuse()`, `(fut)`) is
///   evaluated once, in case order, and moved into the select, which pins it
///   where it stands: it must be fused, but need not be `Unpin`.
/// - When the select returns, the futures it moved in are dropped, before
///   the handler runs: the losers are cancelled. Futures given by path are
///   left as they are, with whatever progress they made, for the caller to
///   poll again or drop.
///
/// # Examples
///
/// ```
/// use velmora::executor::block_on;
/// use velmora::future::{pending, ready, FutureExt};
///
/// let v = block_on(async {
///     velmora::select! {
///         v = ready(1) => v,
///         v = pending::<i32>().fuse() => v,
///     }
/// });
/// assert_eq!(v, 1);
/// ```
///
/// Futures named by path stay with the caller, so a loop can wait on them
/// until all have finished; `complete` ends the loop:
///
/// ```
/// use velmora::executor::block_on;
/// use velmora::future::{ready, FutureExt};
///
/// let total = block_on(async {
///     let mut a = ready(1);
///     let mut b = Box::pin(async { 2 }.fuse()); // pinned, so `Unpin`
///     let mut total = 0;
///     loop {
///         velmora::select! {
///             x = a => total += x,
///             y = b => total += y,
///             complete => break total,
///         }
///     }
/// });
/// assert_eq!(total, 3);
/// ```
///
/// `default` makes the select non-blocking:
///
/// ```
/// use velmora::future::{pending, FutureExt};
///
/// let mut never = pending::<u8>().fuse();
/// let v = velmora::select! {
///     v = never => v,
///     default => 0,
/// };
/// assert_eq!(v, 0);
/// ```
///
/// Without `complete`, a select over futures that have all finished panics:
///
/// ```
/// use std::panic::{catch_unwind, AssertUnwindSafe};
/// use velmora::executor::block_on;
/// use velmora::future::ready;
///
/// let mut done = ready(1);
/// let outcome = catch_unwind(AssertUnwindSafe(|| {
///     block_on(async {
///         velmora::select! { v = done => v };
///         velmora::select! { v = done => v } // `done` has terminated
///     })
/// }));
/// let message = *outcome.unwrap_err().downcast::<&str>().unwrap();
/// assert_eq!(
///     message,
///     "all futures in select! were completed,but no `complete =>` handler was provided"
/// );
/// ```
///
/// A future named by path must be fused:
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
///
/// [`FusedFuture::is_terminated`]: crate::future::FusedFuture::is_terminated
#[macro_export]
macro_rules! select {
    ($($tokens:tt)*) => {{
        use $crate::__private as __velmora_crate;
        $crate::__private::select_internal! { $($tokens)* }
    }};
}

/// Like [`select!`](crate::select!), but tries the futures in the order of the cases, so an
/// earlier case wins when several are ready on the same pass.
///
/// The grammar, the `complete` and `default` cases, the rules on fused and
/// `Unpin` futures, the panic and what happens to the other futures when it
/// returns are those of [`select!`](crate::select!); only the polling order differs. Use it
/// when one source must take priority (a shutdown signal over work), or
/// when a test needs a predictable winner; keep in mind that a case that is
/// always ready starves the cases after it.
///
/// # Examples
///
/// ```
/// use velmora::future::ready;
///
/// let first = velmora::select_biased! {
///     v = ready("first") => v,
///     v = ready("second") => v,
///     default => "none",
/// };
/// assert_eq!(first, "first");
/// ```
///
/// A `complete` case and futures by path, as with [`select!`](crate::select!):
///
/// ```
/// use velmora::executor::block_on;
/// use velmora::future::ready;
///
/// let order = block_on(async {
///     let (mut a, mut b) = (ready('a'), ready('b'));
///     let mut order = String::new();
///     loop {
///         velmora::select_biased! {
///             c = b => order.push(c),
///             c = a => order.push(c),
///             complete => break order,
///         }
///     }
/// });
/// assert_eq!(order, "ba");
/// ```
#[macro_export]
macro_rules! select_biased {
    ($($tokens:tt)*) => {{
        use $crate::__private as __velmora_crate;
        $crate::__private::select_biased_internal! { $($tokens)* }
    }};
}

/// Merges two or more streams of one item type into one stream that tries
/// them in a fresh random order on every poll and ends when all have ended.
///
/// # Grammar
///
/// ```text
/// stream_select!( stream_expression, stream_expression, … )
/// ```
///
/// At least two expressions separated by commas, an optional trailing
/// comma; fewer than two is the compile error "stream select macro needs at
/// least two arguments.". Each expression is evaluated once, in order, and
/// moved into the merged stream.
///
/// # Semantics
///
/// - Every operand must be a [`Stream`](crate::stream::Stream) with the same
///   `Item` type, and [`Unpin`]: the merged stream polls them through plain
///   mutable references, with no boxing (pin an operand with `Box::pin` if
///   it is not `Unpin`). The merged stream is itself `Unpin` and can be
///   polled with [`StreamExt::next`](crate::stream::StreamExt::next).
/// - One poll of the merged stream tries the operands that have not ended,
///   in an order shuffled anew for that poll, polling each at most once, and
///   returns the first item that one of them yields. If none yields an item
///   and some are pending, it is pending.
/// - An operand that ends (yields `None`) is retired before that poll
///   returns, even when another operand yields an item in the same poll. A
///   retired operand is dropped and never polled again.
///   The merged stream ends once every operand has ended, and then keeps
///   returning `None` without polling anything.
/// - `size_hint` sums the hints of the operands still active: the lower
///   bounds saturating at `usize::MAX`, the upper bound `None` if any is
///   `None` or the sum overflows.
/// - Dropping the merged stream drops the operands that have not ended.
///
/// # Examples
///
/// ```
/// use velmora::executor::block_on;
/// use velmora::stream::{iter, StreamExt};
///
/// let merged = velmora::stream_select!(iter([1, 2]), iter([10, 20]), iter([100]));
/// let mut items = block_on(merged.collect::<Vec<_>>());
/// items.sort();
/// assert_eq!(items, [1, 2, 10, 20, 100]);
/// ```
///
/// An endless operand keeps the merged stream going after the others end:
///
/// ```
/// use velmora::executor::block_on;
/// use velmora::stream::{iter, repeat, StreamExt};
///
/// let mut merged = velmora::stream_select!(iter(["once"]), repeat("again"));
/// block_on(async {
///     // Which operand yields first is random; `once` comes within a few polls.
///     while merged.next().await != Some("once") {}
///     for _ in 0..3 {
///         assert_eq!(merged.next().await, Some("again"));
///     }
/// });
/// ```
///
/// One operand is not enough:
///
/// ```compile_fail
/// let _ = velmora::stream_select!(velmora::stream::iter([1]));
/// ```
#[macro_export]
macro_rules! stream_select {
    ($($tokens:tt)*) => {{
        use $crate::__private as __velmora_crate;
        $crate::__private::stream_select_internal! { $($tokens)* }
    }};
}
