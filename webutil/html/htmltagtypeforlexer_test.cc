#include "webutil/html/htmltagtypeforlexer.h"

#include "base/tavrel_initializer.h"
#include "testing/test.h"

// The table after its module initializer has run.
const HtmlTagTypeForLexer::TagInfo& LexerInfo(HtmlTagEnum tag) {
  REQUIRE_MODULE_INITIALIZED(tag_info);
  return HtmlTagTypeForLexer::tag_info[tag];
}

namespace {

typedef HtmlTagTypeForLexer::TagInfo TagInfo;

const TagInfo& Info(HtmlTagEnum tag) { return LexerInfo(tag); }

TEST_CASE("the lexer table classifies tags") {
  struct Case {
    HtmlTagEnum tag;
    int number;
    int kind;
    bool ends_term, ends_fragile, special, scoping, formatting, ordinary, self_closing,
        reconstructing, foster_starting, foster_ending, head_only;
  };
  const Case cases[] = {
      {kHtmlTagMarquee, 92, 0, true, false, false, true, false, false, false, true, false, false,
       false},
      {kHtmlTagA, 1, 2, false, false, false, false, true, false, false, true, false, false, false},
      {kHtmlTagTable, 79, 0, true, true, false, true, false, false, false, false, true, true,
       false},
      {kHtmlTagBr, 14, 0, false, false, true, false, false, false, true, true, false, false,
       false},
      {kHtmlTagSpan, 73, 0, false, false, false, false, false, true, false, true, false, false,
       false},
      {kHtmlTagTitle, 86, 1, true, false, true, false, false, false, false, false, false, false,
       true},
      {kHtmlTagDoctype, 112, 0, false, false, false, false, false, true, true, true, false, false,
       false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.tag);
    const TagInfo& info = Info(c.tag);
    EXPECT(info.tag == c.number);
    EXPECT(info.closing_kind == c.kind);
    EXPECT(info.ends_term == c.ends_term);
    EXPECT(info.ends_fragile == c.ends_fragile);
    EXPECT(info.special == c.special);
    EXPECT(info.scoping == c.scoping);
    EXPECT(info.formatting == c.formatting);
    EXPECT(info.ordinary == c.ordinary);
    EXPECT(info.self_closing == c.self_closing);
    EXPECT(info.format_reconstructing == c.reconstructing);
    EXPECT(info.foster_starting == c.foster_starting);
    EXPECT(info.foster_ending == c.foster_ending);
    EXPECT(info.head_only == c.head_only);
  }
}

TEST_CASE("the special and fragile lists follow the initialising rows") {
  Info(kHtmlTagA);
  const std::vector<HtmlTagEnum>& special = *HtmlTagTypeForLexer::special_tag_list_;
  REQUIRE(special.size() == 39);
  EXPECT(special[0] == kHtmlTagZeroLength);
  EXPECT(special[1] == kHtmlTagStrong);
  EXPECT(special[2] == kHtmlTagB);
  EXPECT(special[38] == kHtmlTagFrame);
  const std::vector<HtmlTagEnum>& fragile = *HtmlTagTypeForLexer::fragile_tag_list_;
  REQUIRE(fragile.size() == 1);
  EXPECT(fragile[0] == kHtmlTagA);
}

}  // namespace
