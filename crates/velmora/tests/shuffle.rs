//! The shuffle used by `select!` and `stream_select!`.

use std::collections::HashMap;
use std::thread;
use velmora::async_await::shuffle;

#[test]
fn short_slices_are_left_alone() {
    let mut none: [u8; 0] = [];
    shuffle(&mut none);
    let mut one = [7];
    shuffle(&mut one);
    assert_eq!(one, [7]);
}

#[test]
fn every_permutation_of_three_comes_up_about_equally_often() {
    const RUNS: usize = 60_000;
    let mut counts: HashMap<[char; 3], usize> = HashMap::new();
    for _ in 0..RUNS {
        let mut v = ['a', 'b', 'c'];
        shuffle(&mut v);
        *counts.entry(v).or_default() += 1;
    }
    assert_eq!(
        counts.len(),
        6,
        "all six orders and nothing else: {counts:?}"
    );
    // Expected 10 000 each, standard deviation about 91: a band of ±700 fails
    // a uniform shuffle with negligible odds but catches the classic biased
    // one (`swap(i, random % len)` gives 8 889 / 11 852).
    for (perm, n) in &counts {
        assert!(
            (9_300..=10_700).contains(n),
            "{perm:?} came up {n} times: {counts:?}"
        );
    }
}

#[test]
fn keeps_the_multiset_of_elements() {
    let original: Vec<u32> = vec![5, 1, 1, 9, 0, 5, 5, 3, 2, 8, 1, 7];
    for _ in 0..200 {
        let mut v = original.clone();
        shuffle(&mut v);
        let mut sorted = v.clone();
        sorted.sort_unstable();
        let mut expected = original.clone();
        expected.sort_unstable();
        assert_eq!(sorted, expected);
    }
}

#[test]
fn threads_draw_different_orders() {
    fn orders() -> Vec<Vec<u8>> {
        (0..32)
            .map(|_| {
                let mut v: Vec<u8> = (0..16).collect();
                shuffle(&mut v);
                v
            })
            .collect()
    }
    let a = thread::spawn(orders).join().unwrap();
    let b = thread::spawn(orders).join().unwrap();
    assert_ne!(a, b, "each thread seeds its own generator");
}
