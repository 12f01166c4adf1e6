// The build's check that the compiler takes C++20 (see probe.rs): language
// features C++17 lacks (the core's templates use concepts), and no header,
// so that the check costs next to nothing.
template <class T>
concept Sized = sizeof(T) > 0;
consteval int one() { return 1; }
struct Pair {
  int a;
  int b;
};
constexpr Pair pair{.a = one(), .b = 2};
static_assert(Sized<Pair> && pair.a == 1);
