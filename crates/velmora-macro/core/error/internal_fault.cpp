#include <stdexcept>

#include "error/syntax_error.h"

namespace velmora {

void internal_fault(const char* what) { throw std::logic_error(what); }

}  // namespace velmora
