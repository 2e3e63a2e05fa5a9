#include "webutil/html/htmltagtypeforlexer.h"

#include <vector>

#include "base/logging.h"
#include "base/macros.h"
#include "base/tavrel_initializer.h"

namespace {

typedef HtmlTagTypeForLexer::TagInfo TagInfo;

// Only the first four fields of a row count.
#define ROW(tag, kind, ends_term, ends_fragile) \
  {kHtmlTag##tag, kind, ends_term, ends_fragile, false, false, false, false, false, false, false, false, false}

const TagInfo tag_info_init[] = {
    ROW(ZeroLength, 0, true, false), ROW(Strong, 0, false, false), ROW(B, 0, false, false),
    ROW(Em, 0, false, false),        ROW(I, 0, false, false),      ROW(U, 0, false, false),
    ROW(Strike, 0, false, false),    ROW(S, 0, false, false),      ROW(Blink, 0, false, false),
    ROW(Tt, 0, false, false),        ROW(Pre, 0, true, false),     ROW(Big, 0, false, false),
    ROW(Small, 0, false, false),     ROW(Font, 0, false, false),   ROW(Select, 1, true, false),
    ROW(H1, 0, true, false),         ROW(H2, 0, true, false),      ROW(H3, 0, true, false),
    ROW(H4, 0, true, false),         ROW(H5, 0, true, false),      ROW(H6, 0, true, false),
    ROW(Body, 1, true, true),        ROW(Br, 0, false, false),     ROW(A, 2, false, false),
    ROW(Wbr, 0, false, false),       ROW(Nobr, 0, false, false),   ROW(Img, 0, true, false),
    ROW(Title, 1, true, false),      ROW(Comment, 0, false, false), ROW(Doctype, 0, false, false),
    ROW(Declaration, 0, false, false), ROW(Span, 0, false, false), ROW(Style, 1, false, false),
    ROW(Script, 1, false, false),    ROW(Table, 0, true, true),    ROW(Th, 1, true, true),
    ROW(Td, 1, true, true),          ROW(Tr, 1, true, true),       ROW(Frame, 1, true, true),
};

#undef ROW

#define T(name) kHtmlTag##name

const HtmlTagEnum kSpecialTags[] = {
    T(Address), T(Area),     T(Base),    T(Basefont), T(Bgsound),  T(Blockquote), T(Body),
    T(Br),      T(Center),   T(Col),     T(Colgroup), T(Dd),       T(Dir),        T(Div),
    T(Dl),      T(Dt),       T(Embed),   T(Fieldset), T(Form),     T(Frame),      T(Frameset),
    T(H1),      T(H2),       T(H3),      T(H4),       T(H5),       T(H6),         T(Head),
    T(Hr),      T(Iframe),   T(Image),   T(Img),      T(Input),    T(Isindex),    T(Li),
    T(Link),    T(Listing),  T(Menu),    T(Meta),     T(Noembed),  T(Noframes),   T(Noscript),
    T(Ol),      T(Optgroup), T(Option),  T(P),        T(Param),    T(Plaintext),  T(Pre),
    T(Script),  T(Select),   T(Spacer),  T(Style),    T(Tbody),    T(Textarea),   T(Tfoot),
    T(Thead),   T(Title),    T(Tr),      T(Ul),       T(Wbr)};
const HtmlTagEnum kScopingTags[] = {T(Applet), T(Button), T(Html),  T(Marquee), T(Object),
                                    T(Table),  T(Td),     T(Th),    T(Caption)};
const HtmlTagEnum kFormattingTags[] = {T(A),    T(B),     T(Big),   T(Code),   T(Em),
                                       T(Font), T(I),     T(Nobr),  T(S),      T(Small),
                                       T(Strike), T(Strong), T(Tt), T(U)};
const HtmlTagEnum kSelfClosingTags[] = {
    T(Comment), T(Doctype), T(Declaration), T(Area),   T(Base),    T(Basefont), T(Bgsound),
    T(Br),      T(Col),     T(Embed),       T(Frame),  T(Hr),      T(Image),    T(Img),
    T(Input),   T(Isindex), T(Link),        T(Meta),   T(Param),   T(Spacer),   T(Wbr)};
const HtmlTagEnum kFormatReconstructingTags[] = {
    T(Applet), T(Area),    T(Basefont), T(Bgsound), T(Br),       T(Button),
    T(Embed),  T(Img),     T(Input),    T(Marquee), T(Object),   T(Optgroup),
    T(Option), T(Select),  T(Spacer),   T(Wbr),     T(Xmp)};
const HtmlTagEnum kFosterStartingTags[] = {T(Table), T(Tbody), T(Tfoot),
                                           T(Thead), T(Tr),    T(Colgroup)};
const HtmlTagEnum kFosterEndingTags[] = {T(Caption), T(Col),   T(Colgroup), T(Table), T(Tbody),
                                         T(Td),      T(Tfoot), T(Th),       T(Thead), T(Tr)};
const HtmlTagEnum kHeadOnlyTags[] = {T(Base), T(Meta),  T(Link),
                                     T(Script), T(Style), T(Title)};

#undef T

}  // namespace

HtmlTagTypeForLexer::TagInfo HtmlTagTypeForLexer::tag_info[kHtmlTagEnumCount];
std::vector<HtmlTagEnum>* HtmlTagTypeForLexer::special_tag_list_ = nullptr;
std::vector<HtmlTagEnum>* HtmlTagTypeForLexer::fragile_tag_list_ = nullptr;

void HtmlTagTypeForLexer::InitializeHtmlTagTypeForLexer() {
  fragile_tag_list_ = new std::vector<HtmlTagEnum>;
  special_tag_list_ = new std::vector<HtmlTagEnum>;
  for (TagInfo& info : tag_info) info = tag_info_init[0];
  for (const TagInfo& row : tag_info_init) {
    const size_t tagid = static_cast<size_t>(row.tag);
    CHECK(tagid < arraysize(tag_info));
    tag_info[tagid] = row;
    special_tag_list_->push_back(row.tag);
    if (row.closing_kind == 2) fragile_tag_list_->push_back(row.tag);
  }
  for (TagInfo& info : tag_info) {
    info.special = info.scoping = info.formatting = false;
    info.ordinary = true;
    info.self_closing = false;
    info.format_reconstructing = true;
    info.foster_starting = info.foster_ending = info.head_only = false;
  }
  for (const HtmlTagEnum t : kSpecialTags) {
    tag_info[t].special = true;
    tag_info[t].ordinary = tag_info[t].format_reconstructing = false;
  }
  for (const HtmlTagEnum t : kScopingTags) {
    tag_info[t].scoping = true;
    tag_info[t].ordinary = tag_info[t].format_reconstructing = false;
  }
  for (const HtmlTagEnum t : kFormattingTags) {
    tag_info[t].formatting = true;
    tag_info[t].ordinary = false;
  }
  for (const HtmlTagEnum t : kSelfClosingTags) tag_info[t].self_closing = true;
  for (const HtmlTagEnum t : kFormatReconstructingTags) tag_info[t].format_reconstructing = true;
  for (const HtmlTagEnum t : kFosterStartingTags) tag_info[t].foster_starting = true;
  for (const HtmlTagEnum t : kFosterEndingTags) tag_info[t].foster_ending = true;
  for (const HtmlTagEnum t : kHeadOnlyTags) tag_info[t].head_only = true;
}

REGISTER_MODULE_INITIALIZER(tag_info, HtmlTagTypeForLexer::InitializeHtmlTagTypeForLexer());
