// Not a macro test: plain type errors that show the harness checks messages
// and exact positions, with both annotation forms.
fn main() {
    let number: u32 = "seven";
    //~               ^ ERROR mismatched types
    let _ = number + ();
    //~            ^ ERROR cannot add `()` to `u32`
}

fn two_in_one_line() { let _a: u8 = 'a'; let _b: bool = 1; }
//~                                 ^ ERROR mismatched types
//~                                                     ^ ERROR mismatched types

compile_error!("at the start of a line");
//~ 14:1 ERROR at the start of a line
