/*
 * Joins n copies of a piece, reserving the whole length first.
 */
#include "support/parse_rows.h"

namespace velmora {

std::string repeat(std::string_view piece, size_t n) {
  std::string s;
  s.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) s += piece;
  return s;
}

}  // namespace velmora
