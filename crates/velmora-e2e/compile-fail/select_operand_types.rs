// Operands of the wrong kind are rejected by rustc when it compiles the
// expansion: a path operand at its two assertion calls, any other operand
// where its poller uses it; either way the error points at the operand.
use velmora::future::{ready, FutureExt};

async fn path_operand_not_fused() {
    let mut fut = std::future::ready(1);
    let _ = velmora::select! { x = fut => x };
    //~                            ^ ERROR `std::future::Ready<{integer}>` is not a fused future
}

async fn path_operand_not_unpin() {
    let mut fut = async { 1 }.fuse();
    let _ = velmora::select_biased! { x = fut => x, complete => 0 };
    //~                                   ^ ERROR `velmora::future::Fuse<{async block@compile-fail/select_operand_types.rs:13:19: 13:24}>` cannot be polled in place: it is not `Unpin`
}

async fn non_path_operand_not_fused() {
    let _ = velmora::select! { x = std::future::ready(1) => x };
    //~                            ^ ERROR `std::future::Ready<{integer}>` is not a fused future
}

// A non-path operand is pinned where it stands, so it need not be `Unpin`.
async fn non_path_operand_need_not_be_unpin() -> u8 {
    velmora::select! { x = async { 1 }.fuse() => x, y = ready(2) => y }
}

fn main() {}
