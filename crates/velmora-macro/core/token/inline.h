// The core's one-line accessors (a token's kind, a text's length, a
// cursor's next tree) are inlined in every build, the least optimised one
// too: at -O0, and at the -Og of a proc macro's dev profile, a call would
// cost more than the bodies these are.
#pragma once

#define VM_INLINE [[gnu::always_inline]] inline

// The same for a lambda, after its parameters. A rule handed to another as
// an argument is a lambda, not a function: a call through a function
// pointer that g++ turns into a direct one only late cannot be inlined, and
// then fails to compile, depending on what else the unit holds.
#define VM_INLINE_LAMBDA __attribute__((always_inline))
