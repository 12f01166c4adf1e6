// A unit of the cargo build: see build/cxx/units.rs. Every source under
// core/ is in exactly one unit file.
#include "../core/text/lexer.cpp"
#include "../core/text/printer.cpp"
