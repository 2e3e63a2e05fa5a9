#include "webutil/html/htmltagtype.h"

#include <string>

#include "base/tavrel_initializer.h"
#include "testing/test.h"
#include "webutil/html/htmlattrenum.h"
#include "webutil/html/htmltagenum.h"

// The catalogue after its module initializer has run.
void BuildTagTypes() { REQUIRE_MODULE_INITIALIZED(htmltagtype); }

namespace {

const HtmlTagType* Get(const char* name) {
  BuildTagTypes();
  return HtmlTagType::GetByName(name);
}

TEST_CASE("lookups by name and number") {
  const HtmlTagType* td = Get("td");
  REQUIRE(td != nullptr);
  EXPECT(Get("TD") == td);
  EXPECT(Get("td/") == td);
  EXPECT(td == HtmlTagType::td_start);
  EXPECT(Get("/td") == HtmlTagType::td_end);
  EXPECT(Get("/TD") == HtmlTagType::td_end);
  EXPECT(Get("/br") == nullptr);
  EXPECT(Get("") == nullptr);
  EXPECT(HtmlTagType::GetByCanonicalName("TD") == nullptr);
  EXPECT(HtmlTagType::GetById(79) == HtmlTagType::table_start);
  for (int id : {0, -3, 96, 147}) {
    CAPTURE(id);
    EXPECT(HtmlTagType::GetById(id) == nullptr);
  }
  EXPECT(Get("br") == HtmlTagType::br_tag);
  EXPECT(Get("!--") == HtmlTagType::comment_special);
}

TEST_CASE("numbers: built-in names keep theirs, five others get custom ones") {
  struct Case {
    const char* name;
    int number;
  };
  const Case cases[] = {{"a", 1},       {"figcaption", 123},   {"defs", 147},
                        {"lineargradient", 148}, {"menuitem", 149}, {"stop", 150},
                        {"svg", 151},   {"/svg", 151},        {"!--", 93}};
  for (const Case& c : cases) {
    const std::string name = c.name;
    CAPTURE(name);
    REQUIRE(Get(c.name) != nullptr);
    EXPECT(Get(c.name)->number == c.number);
  }
}

TEST_CASE("flags, segment weights, contents and boolean attributes") {
  const HtmlTagType* td_end = Get("/td");
  EXPECT(td_end->number == 81);
  EXPECT(td_end->flags == (HtmlTagType::kEndTag | HtmlTagType::kEndOptional |
                           HtmlTagType::kNoStyleLeaksIn | HtmlTagType::kNoStyleLeaksOut |
                           HtmlTagType::kEndsFragile));
  EXPECT(td_end->start_tag == Get("td"));
  EXPECT(td_end->end_tag == td_end);
  EXPECT(Get("td")->HasFlag(HtmlTagType::kClosesSelf));

  const HtmlTagType* a = Get("a");
  EXPECT(a->HasFlag(HtmlTagType::kInline));
  EXPECT(a->HasFlag(HtmlTagType::kClosesSelf));
  EXPECT(a->HasFlag(HtmlTagType::kFragile));
  EXPECT(a->legal_content->count(a) == 0);
  EXPECT(a->legal_content->count(Get("b")) == 1);
  EXPECT(a->legal_content->count(Get("button")) == 1);
  EXPECT(a->legal_content->size() == 37);  // INLINE less #pcdata and a

  const HtmlTagType* br = Get("br");
  EXPECT(br->flags == (HtmlTagType::kNoEndTag | HtmlTagType::kInline | HtmlTagType::kSplit));
  EXPECT(br->segment_separation == 5);
  EXPECT(br->legal_content->empty());
  EXPECT(br->end_tag == nullptr);

  EXPECT(Get("/h1")->segment_separation == 60);
  EXPECT(Get("/h1")->HasFlag(HtmlTagType::kSplit));
  EXPECT(Get("h1")->segment_separation == 62);
  EXPECT(Get("/ul")->HasFlag(HtmlTagType::kSegmentContainer));
  EXPECT(Get("/ul")->segment_separation == 17);

  const HtmlAttributes* attrs = HtmlAttributes::Get();
  const HtmlTagType::AttributeSet want = {
      attrs->HtmlAttributeEnum("checked"), attrs->HtmlAttributeEnum("disabled"),
      attrs->HtmlAttributeEnum("ismap"), attrs->HtmlAttributeEnum("readonly")};
  EXPECT(*Get("input")->boolean_attributes == want);
  EXPECT(Get("/option")->boolean_attributes == Get("option")->boolean_attributes);
}

TEST_CASE("the iterator visits all 249 records once") {
  BuildTagTypes();
  int starts = 0, ends = 0;
  for (HtmlTagTypeIterator it; !it.done(); it.Next()) {
    const HtmlTagType* t = it.value();
    if (t->HasFlag(HtmlTagType::kEndTag)) {
      ++ends;
      EXPECT(t->start_tag->end_tag == t);
    } else {
      ++starts;
      EXPECT(t->start_tag == t);
    }
  }
  EXPECT(starts == 135);
  EXPECT(ends == 114);
}

}  // namespace
