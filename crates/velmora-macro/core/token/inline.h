// The core's one-line accessors (a token's kind, a text's length, a
// cursor's next tree) are inlined in every build, the unoptimised one too:
// a proc macro's dev profile builds the core at -O0, where a call would
// cost more than the bodies these are.
#pragma once

#define VM_INLINE [[gnu::always_inline]] inline
