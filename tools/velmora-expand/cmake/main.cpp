// The program of the CMake build; the cargo build's is src/main.rs.
#include "../entry.h"

int main(int argc, char** argv) { return velmora_expand_main(argc, argv); }
