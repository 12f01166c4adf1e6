// Diagnostics table, `#[velmora_test::test]`: the checks run in order
// (arguments, then a function item, then `async`) and the first one that
// fails decides. Items that rustc cannot parse never reach the attribute.

// Arguments of any form are rejected, at the first argument token; empty
// parentheses hold no argument.
#[velmora_test::test(= 1)]
//~                  ^ ERROR invalid argument
async fn argument_starting_with_eq() {}

#[velmora_test::test[fast]]
//~                  ^ ERROR invalid argument
async fn bracketed_argument() {}

#[velmora_test::test()]
async fn empty_parentheses() {}

// A function that is not `async`: at the `fn` keyword, after other
// qualifiers, visibility and attributes.
#[velmora_test::test]
const fn constant() {}
//~   ^ ERROR Only async functions are supported

#[velmora_test::test]
#[inline]
pub(crate) fn with_an_attribute_and_visibility() {}
//~        ^ ERROR Only async functions are supported

// Items that are not functions: at the token where `fn` was expected.
#[velmora_test::test]
impl Marker {}
//~ 31:1 ERROR expected `fn`

#[velmora_test::test]
const VALUE: u8 = 1;
//~   ^ ERROR expected `fn`

#[velmora_test::test]
static STATIC: u8 = 0;
//~ 39:1 ERROR expected `fn`

#[velmora_test::test]
mod module {}
//~ 43:1 ERROR expected `fn`

#[velmora_test::test]
extern "C" {}
//~        ^ ERROR expected `fn`

#[velmora_test::test]
trait Trait {}
//~ 51:1 ERROR expected `fn`

#[velmora_test::test]
use std::fmt;
//~ 55:1 ERROR expected `fn`

#[velmora_test::test]
enum Enum {}
//~ 59:1 ERROR expected `fn`

#[velmora_test::test]
type Alias = u8;
//~ 63:1 ERROR expected `fn`

#[velmora_test::test]
macro_rules! rules { () => {} }
//~ 67:1 ERROR expected `fn`

struct Marker;

fn main() {}
