/*
 * Writes a quoted literal in one pass, escaping quotes, backslashes and ASCII control characters
 * and copying other bytes as they are.
 */
#include "text/literal_text.h"

namespace velmora::text {

std::string string_literal(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size() + 2);
  out.push_back('"');
  // Unsigned, so that UTF-8 bytes from 0x80 up do not test below 0x20 and get escaped.
  for (unsigned char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        // 0x1b becomes `\x1b`, from its nibbles 1 and b.
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace velmora::text
