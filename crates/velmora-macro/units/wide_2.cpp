// A unit of the cargo build with four compilers or more: see build/cxx/units.rs.
#include "../core/expand/join/join.cpp"
#include "../core/expand/select/keyword.cpp"
#include "../core/expand/test_attribute/test.cpp"
#include "../core/quote/stream_builder.cpp"
#include "../core/syntax/expr.cpp"
