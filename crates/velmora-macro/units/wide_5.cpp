// A unit of the cargo build with four compilers or more: see build/cxx/units.rs.
#include "../core/expand/select/result_enum.cpp"
#include "../core/syntax/expr_atom.cpp"
#include "../core/syntax/expr_control.cpp"
#include "../core/syntax/generics.cpp"
