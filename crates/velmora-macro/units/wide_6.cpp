// A unit of the cargo build with four compilers or more: see build/cxx/units.rs.
#include "../core/abi/codec.cpp"
#include "../core/expand/select/parse.cpp"
#include "../core/expand/select/select.cpp"
#include "../core/syntax/path.cpp"
