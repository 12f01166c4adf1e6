//@ edition: 2015
// A crate of edition 2015, where `::core` written with the user's own span
// would resolve from the crate root: velmora's message is still what rustc
// shows, for every macro.
extern crate velmora;

use velmora::stream::repeat;

fn main() {
    let _ = velmora::stream_select!(repeat(1), repeat(2) repeat(3));
    //~                                                  ^ ERROR expected `,`
    let _ = velmora::join!(1 2);
    //~                      ^ ERROR expected `,`
}
