// A select with no future case and no `complete` case leaves the poll
// state's output type open: nothing in the expansion fixes it, so rustc
// cannot infer it, whatever the surrounding code expects.
async fn no_cases() {
    let () = velmora::select! {};
    //~      ^ ERROR type annotations needed
}

fn only_default() {
    let () = velmora::select_biased! { default => () };
    //~      ^ ERROR type annotations needed
}

// A `complete` case fixes it.
async fn only_complete() -> u8 {
    velmora::select! { complete => 1 }
}

fn main() {}
