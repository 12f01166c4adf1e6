// A unit of the cargo build: see build/cxx/units.rs. Every source under
// core/ is in exactly one unit file.
#include "../core/syntax/block.cpp"
#include "../core/syntax/expr.cpp"
#include "../core/syntax/expr_atom.cpp"
#include "../core/syntax/expr_control.cpp"
#include "../core/syntax/function_item.cpp"
#include "../core/syntax/generics.cpp"
#include "../core/syntax/item.cpp"
#include "../core/syntax/parse_input.cpp"
#include "../core/syntax/pat.cpp"
#include "../core/syntax/path.cpp"
#include "../core/syntax/ty.cpp"
