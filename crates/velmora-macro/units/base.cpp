// A unit of the cargo build: see build/cxx/units.rs. Every source under
// core/ is in exactly one unit file.
#include "../core/abi/capi.cpp"
#include "../core/abi/codec.cpp"
#include "../core/error/syntax_error.cpp"
#include "../core/token/literal_text.cpp"
#include "../core/token/token.cpp"
