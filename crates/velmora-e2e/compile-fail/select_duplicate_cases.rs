// A second `complete` or `default` case: the error points at the repeated
// keyword, also when future cases stand between the two, and nothing else
// is reported for that invocation.
use velmora::future::ready;

async fn second_complete() {
    let _ = velmora::select! { complete => 1, complete => 2 };
    //~                                       ^ ERROR multiple `complete` cases found, only one allowed
}

async fn second_complete_after_a_future_case() {
    let mut a = ready(1);
    let _ = velmora::select_biased! {
        complete => 0,
        x = a => x,
        complete => 2,
    //~ ^ ERROR multiple `complete` cases found, only one allowed
    };
}

fn second_default() {
    let _ = velmora::select! { default => 1, default => 2 };
    //~                                      ^ ERROR multiple `default` cases found, only one allowed
}

fn second_default_after_future_cases() {
    let mut a = ready(1);
    let mut b = ready(2);
    let _ = velmora::select_biased! {
        default => { 0 }
        x = a => x,
        y = b => y,
        default => 3,
    //~ ^ ERROR multiple `default` cases found, only one allowed
    };
}

fn main() {}
