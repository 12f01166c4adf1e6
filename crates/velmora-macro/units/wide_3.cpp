// A unit of the cargo build with four compilers or more: see build/cxx/units.rs.
#include "../core/error/internal_fault.cpp"
#include "../core/expand/stream_select/stream_select.cpp"
#include "../core/syntax/function_item.cpp"
#include "../core/syntax/parse_input.cpp"
#include "../core/syntax/ty.cpp"
