// A shared library that the symbolizer's test loads at run time, after the
// first look-up, in two builds: with its full symbol table and stripped.

#define EXPORTED __attribute__((visibility("default"), noinline))

namespace testlib {

EXPORTED int Twice(int x) {
  asm volatile("" ::: "memory");
  return 2 * x;
}

}  // namespace testlib

extern "C" EXPORTED int symbolize_test_global(int x) {
  asm volatile("" ::: "memory");
  return x + 1;
}

// A weak alias of the same function, at the same address and of the same
// size.
extern "C" __attribute__((visibility("default"), weak, alias("symbolize_test_global"))) int
symbolize_test_weak(int x);

// A label of size 0 outside any function.
asm(".text\n"
    ".globl symbolize_test_zero_size\n"
    ".type symbolize_test_zero_size, @notype\n"
    "symbolize_test_zero_size:\n"
    "  nop\n"
    "  nop\n");
