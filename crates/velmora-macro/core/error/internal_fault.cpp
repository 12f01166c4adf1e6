/*
 * Throws with only the caller's pointer, so the message must outlive unwinding.
 */
#include "error/syntax_error.h"

namespace velmora {

void internal_fault(const char* what) { throw InternalFault{what}; }

}  // namespace velmora
