#include "base/raw_printer.h"

#include <string.h>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("RawPrinter appends until the buffer is full, then keeps what fitted") {
  char buffer[12];
  base::RawPrinter printer(buffer, sizeof(buffer));
  EXPECT(buffer[0] == '\0');
  printer.Printf("ab%d", 12);
  EXPECT(strcmp(buffer, "ab12") == 0);
  EXPECT(printer.length() == 4);
  printer.Printf("%s", "cdefghijk");  // 13 bytes would be needed
  EXPECT(strcmp(buffer, "ab12cdefghi") == 0);
  EXPECT(printer.length() == 11);
  printer.Printf("x");
  EXPECT(strcmp(buffer, "ab12cdefghi") == 0);
}

TEST_CASE("RawPrinter of one byte holds only the NUL; a length of 0 is fatal") {
  char buffer[1] = {'z'};
  base::RawPrinter printer(buffer, 1);
  printer.Printf("abc");
  EXPECT(buffer[0] == '\0');
  EXPECT_DEATH(base::RawPrinter(buffer, 0), "Check length > 0 failed");
}

}  // namespace
