// A unit of the cargo build with four compilers or more: see build/cxx/units.rs.
#include "../core/abi/capi.cpp"
#include "../core/quote/quote.cpp"
#include "../core/syntax/block.cpp"
#include "../core/syntax/pat.cpp"
