// A unit of the cargo build with four compilers or more: see
// build/cxx/units.rs. The four balance the sources by size.
#include "../core/expand/select/result_enum.cpp"
#include "../core/expand/test_attribute/test.cpp"
#include "../core/syntax/generics.cpp"
#include "../core/syntax/item.cpp"
#include "../core/syntax/path.cpp"
#include "../core/token/token.cpp"
