// The core's one-line accessors (a token's kind, a text's length, a
// cursor's next tree) are inlined in every build, the least optimised one
// too: at -O0, and at the -Og of a proc macro's dev profile, a call would
// cost more than the bodies these are.
#pragma once

#define VM_INLINE [[gnu::always_inline]] inline
