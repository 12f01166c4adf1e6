//! Merging event streams with `stream_select!`.
//!
//! Three producers send events on channels from threads of their own; the
//! merged stream yields every event as it comes and ends when all three
//! channels are closed.
//!
//!     cargo run -p velmora-e2e --example merge_events

use std::thread;
use std::time::Duration;

use velmora::executor::block_on;
use velmora::stream::{channel, iter, StreamExt};

#[derive(Debug)]
enum Event {
    Key(char),
    Click { x: u16, y: u16 },
    Tick(u32),
}

fn main() {
    let (keys, key_events) = channel();
    let (mouse, mouse_events) = channel();
    let producers = [
        thread::spawn(move || {
            for c in "velmora".chars() {
                keys.send(Event::Key(c));
                thread::sleep(Duration::from_millis(2));
            }
        }),
        thread::spawn(move || {
            for i in 0..3 {
                mouse.send(Event::Click { x: 10 * i, y: 5 });
                thread::sleep(Duration::from_millis(3));
            }
        }),
    ];
    // A ready-made source beside the channels: any `Unpin` stream of the
    // same item type will do.
    let ticks = iter((1..=4).map(Event::Tick));

    let mut events = velmora::stream_select!(key_events, mouse_events, ticks);
    let (mut keys, mut clicks, mut ticks) = (String::new(), Vec::new(), Vec::new());
    block_on(async {
        while let Some(event) = events.next().await {
            println!("{event:?}");
            match event {
                Event::Key(c) => keys.push(c),
                Event::Click { x, y } => clicks.push((x, y)),
                Event::Tick(n) => ticks.push(n),
            }
        }
    });
    for producer in producers {
        producer.join().unwrap();
    }
    // Each source's events keep their own order; only the interleaving varies.
    println!("keys {keys:?}, clicks {clicks:?}, ticks {ticks:?}");
    assert_eq!(keys, "velmora");
    assert_eq!(clicks, [(0, 5), (10, 5), (20, 5)]);
    assert_eq!(ticks, [1, 2, 3, 4]);
}
