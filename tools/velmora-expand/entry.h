// The tool's entry point, called with the program's arguments by the
// program's `main`: `cmake/main.cpp` in the CMake build, `src/main.rs` in the
// cargo build. Returns the exit status (see main.cpp).
#pragma once

extern "C" int velmora_expand_main(int argc, char** argv);
