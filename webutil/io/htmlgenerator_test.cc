#include "webutil/io/htmlgenerator.h"

#include <string>

#include "iobuffer/iobuffer.h"
#include "testing/test.h"

namespace {

class Writer : public HTMLGenerator {
 public:
  explicit Writer(const char* text) : text_(text) {}
  void Generate(const char* path, IOBuffer* out) override {
    out->Append(text_, "(", path, ")");
  }

 private:
  const char* text_;
};

std::string Run(HTMLDispatcher* d, const char* path) {
  IOBuffer out(4096, 0, 0);
  d->Generate(path, &out);
  return out.ToString();
}

TEST_CASE("generators run region by region with the full path") {
  HTMLDispatcher d;
  Writer late("late"), early("early"), star("star");
  d.Register("/p", HTMLDispatcher::kLower, &late);
  d.Register("/p", HTMLDispatcher::kTop, &early);
  d.Register("*", HTMLDispatcher::kTop, &star);
  EXPECT_EQ(Run(&d, "/p?x=1"), "early(/p?x=1)late(/p?x=1)");
  EXPECT_EQ(Run(&d, "/q"), "star(/q)");
  HTMLDispatcher empty;
  EXPECT_EQ(Run(&empty, "/q"), "");
}

TEST_CASE("registrations are counted and removed one at a time") {
  ThreadSafeHTMLDispatcher d;
  Writer w("w");
  d.Register("/p", HTMLDispatcher::kMiddle, &w);
  d.Register("/p", HTMLDispatcher::kMiddle, &w);
  IOBuffer out(4096, 0, 0);
  d.Generate("/p", &out);
  EXPECT_EQ(out.ToString(), "w(/p)w(/p)");
  EXPECT(d.Unregister("/p", HTMLDispatcher::kMiddle, &w));
  out.Clear();
  d.Generate("/p", &out);
  EXPECT_EQ(out.ToString(), "w(/p)");
  EXPECT_FALSE(d.Unregister("/never", HTMLDispatcher::kMiddle, &w));
  EXPECT_FALSE(d.Unregister("/p", HTMLDispatcher::kTop, &w));
  out.Clear();
  HTMLGenerator::OutputBanner(&out, "B");
  EXPECT_EQ(out.ToString(), "<p><table bgcolor=#eeeeff width=100%><tr align=center><td>"
                            "<font size=+2>B</font></td></tr></table></p>\n");
}

}  // namespace
