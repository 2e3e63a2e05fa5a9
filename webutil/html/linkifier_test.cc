#include "webutil/html/linkifier.h"

#include <string.h>

#include <string>

#include "testing/test.h"

namespace {

std::string Linkify(const std::string& in) {
  std::string out;
  const int n = Linkifier::LinkifyString(in, &out);
  EXPECT(n == static_cast<int>(out.size()));
  return out;
}

TEST_CASE("addresses in text become links") {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Visit www.example.com.", "Visit <a href=\"http://www.example.com\">www.example.com</a>."},
      {"http://example.com/a&amp;b",
       "<a href=\"http://example.com/a&amp;b\">http://example.com/a&amp;b</a>"},
      {"&quot;http://example.com&quot;",
       "&quot;<a href=\"http://example.com\">http://example.com</a>&quot;"},
      {"(http://example.com/x).", "(<a href=\"http://example.com/x\">http://example.com/x</a>)."},
      {"mailto:someone", "mailto:someone"},
      {"mailto:a@example.com", "<a href=\"mailto:a@example.com\">mailto:a@example.com</a>"},
      {"www.x", "www.x"},
      {"xhttp://example.com", "x<a href=\"http://example.com\">http://example.com</a>"},
      {"FTP.example.com", "<a href=\"ftp://FTP.example.com\">FTP.example.com</a>"},
      {"news:&lt;abc@example.com&gt; ok",
       "<a href=\"http://news-archive.example.com/search?selm=abc%40example.com\">"
       "news:&lt;abc@example.com&gt;</a> ok"},
      {"news:a@b", "news:a@b"},
      {"no links here", "no links here"},
      {"a\nhttps://example.org/p?q=1\tb",
       "a\n<a href=\"https://example.org/p?q=1\">https://example.org/p?q=1</a>\tb"},
  };
  for (const Case& c : cases) {
    const std::string in = c.in;
    CAPTURE(in);
    EXPECT(Linkify(c.in) == c.out);
  }
}

TEST_CASE("empty input and full destinations") {
  std::string out = "x";
  EXPECT(Linkifier::LinkifyString("", &out) == 0);
  EXPECT(out.empty());
  char dst[8];
  memset(dst, '#', sizeof(dst));
  EXPECT(Linkifier::Linkify("www.example.com", 15, dst, 1) == 0);
  EXPECT(dst[0] == '#');
  EXPECT(Linkifier::Linkify("www.example.com", 15, dst, 8) == 7);
  EXPECT(std::string(dst, 7) == "<a href");
  EXPECT(Linkifier::Linkify("abc", 3, dst, 0) == 0);
}

}  // namespace
