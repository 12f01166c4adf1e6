// A unit of every cargo build: see build/cxx/units.rs.
#include "../core/text/lexer.cpp"
#include "../core/text/printer.cpp"
