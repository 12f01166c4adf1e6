// A unit of the cargo build with up to three compilers: see
// build/cxx/units.rs.
#include "../core/error/syntax_error.cpp"
#include "../core/expand/join/join.cpp"
#include "../core/expand/select/keyword.cpp"
#include "../core/expand/select/parse.cpp"
#include "../core/expand/select/result_enum.cpp"
#include "../core/expand/select/select.cpp"
#include "../core/expand/stream_select/stream_select.cpp"
#include "../core/expand/test_attribute/test.cpp"
#include "../core/quote/quote.cpp"
#include "../core/token/literal_text.cpp"
#include "../core/token/token.cpp"
