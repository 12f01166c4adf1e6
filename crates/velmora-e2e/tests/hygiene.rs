//! The macros name the runtime through their own private root, so names in
//! the caller's scope cannot capture the paths they write.

// Items that share names with what the expansions spell.
#[allow(dead_code)]
mod future {}
#[allow(dead_code)]
mod task {}
#[allow(dead_code)]
mod stream {}
#[allow(dead_code)]
mod async_await {}
#[allow(dead_code)]
struct Pin;

mod shadowed_prelude {
    // `Ok`, `Err`, `Some`, `None` and `Option` mean something else here; the
    // join and select expansions must not care.
    #[allow(dead_code)]
    pub struct Option;
    #[allow(dead_code, non_upper_case_globals)]
    pub const Some: () = ();
    #[allow(dead_code, non_upper_case_globals)]
    pub const None: () = ();
    #[allow(dead_code, non_upper_case_globals)]
    pub const Ok: () = ();
    #[allow(dead_code, non_upper_case_globals)]
    pub const Err: () = ();

    use velmora::executor::block_on;
    use velmora::future::{ready, FutureExt};

    #[test]
    fn join_try_join_and_select_ignore_the_callers_names() {
        let out = block_on(async {
            let (a, b) = velmora::join!(ready(1), ready(2));
            let sum = velmora::try_join!(
                ready(Result::<u8, ()>::Ok(3)),
                ready(Result::<u8, ()>::Ok(4))
            );
            let mut fused = ready(5).fuse();
            let picked = velmora::select! {
                v = fused => v,
                complete => 0,
            };
            (a, b, sum, picked)
        });
        assert_eq!(out, (1, 2, Result::Ok((3, 4)), 5));
    }
}

#[test]
fn macros_work_by_path_by_import_and_inside_other_macros() {
    use velmora::executor::block_on;
    use velmora::future::ready;
    use velmora::join;
    macro_rules! both {
        ($a:expr, $b:expr) => {
            velmora::join!($a, $b)
        };
    }
    let out = block_on(async { (join!(ready('a')), both!(ready(1), ready(2))) });
    assert_eq!(out, (('a',), (1, 2)));
}
