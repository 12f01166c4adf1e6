//! The smallest program that uses the macros: two futures joined.

use velmora::executor::block_on;
use velmora::future::ready;

fn main() {
    let (greeting, count) =
        block_on(async { velmora::join!(ready("hello from velmora"), async { 1 + 1 }) });
    println!("{greeting}: joined {count} futures");
}
