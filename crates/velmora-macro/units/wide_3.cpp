// A unit of the cargo build with four compilers or more: see
// build/cxx/units.rs. The four balance the sources by size.
#include "../core/expand/join/join.cpp"
#include "../core/expand/select/keyword.cpp"
#include "../core/expand/select/select.cpp"
#include "../core/quote/quote.cpp"
#include "../core/syntax/block.cpp"
#include "../core/syntax/pat.cpp"
