// A unit of the cargo build with four compilers or more: see build/cxx/units.rs.
#include "../core/error/render.cpp"
#include "../core/syntax/item.cpp"
#include "../core/token/arena.cpp"
