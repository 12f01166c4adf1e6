// A unit of the cargo build with four compilers or more: see
// build/cxx/units.rs. The four balance the sources by size.
#include "../core/abi/capi.cpp"
#include "../core/abi/codec.cpp"
#include "../core/syntax/expr_control.cpp"
#include "../core/syntax/parse_input.cpp"
#include "../core/syntax/ty.cpp"
#include "../core/token/literal_text.cpp"
