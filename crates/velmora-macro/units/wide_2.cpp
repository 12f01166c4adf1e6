// A unit of the cargo build with four compilers or more: see
// build/cxx/units.rs. The four balance the sources by size.
#include "../core/error/syntax_error.cpp"
#include "../core/expand/select/parse.cpp"
#include "../core/expand/stream_select/stream_select.cpp"
#include "../core/syntax/expr.cpp"
#include "../core/syntax/expr_atom.cpp"
#include "../core/syntax/function_item.cpp"
