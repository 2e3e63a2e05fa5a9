// HtmlTagType: the process-wide catalogue of HTML element kinds for code
// that analyses page structure: one record per start tag ("td") and one per
// end tag ("/td"), with the tag's number, property flags, a
// segment-separation weight, the kinds it may directly contain and its
// boolean attributes.
//
//   const HtmlTagType* td = HtmlTagType::GetByName("TD");
//   if (td->HasFlag(HtmlTagType::kEndOptional)) ...
//   for (HtmlTagTypeIterator it; !it.done(); it.Next()) Use(it.value());
//
// The catalogue is built once by the module initializer "htmltagtype" and
// is read-only afterwards: any thread may read it. Lookups before the build
// are fatal.
#ifndef WEBUTIL_HTML_HTMLTAGTYPE_H_
#define WEBUTIL_HTML_HTMLTAGTYPE_H_

#include <string>
#include <unordered_set>

#include "strings/stringpiece.h"

class HtmlTagType {
 public:
  enum Flag {
    kEndTag = 1,
    kStartOptional = 2,
    kEndOptional = 4,
    kNoEndTag = 8,
    kBlock = 16,
    kInline = 32,
    kSplit = 64,
    kSegmentContainer = 128,
    kNotLexerTermEnding = 256,
    kNoStyleLeaksIn = 512,
    kNoStyleLeaksOut = 1024,
    kNotHtmlInside = 2048,
    kClosesSelf = 4096,
    kFragile = 8192,
    kEndsFragile = 16384,
    kNotVisibleTextContent = 32768,
  };

  typedef std::unordered_set<const HtmlTagType*> TagSet;
  typedef std::unordered_set<int> AttributeSet;

  // Records are made only by the build and never freed.

  // Exact lookup of a start name or an end name ("/td"); null when absent.
  static const HtmlTagType* GetByCanonicalName(const std::string& name);
  // The same after dropping one trailing "/" (br/) and lower-casing.
  static const HtmlTagType* GetByName(StringPiece name);
  static const HtmlTagType* GetByName(const char* name, int len);
  // The start type of a built-in number whose display name is catalogued;
  // null for numbers of 0 or less, uncatalogued names and custom numbers.
  static const HtmlTagType* GetById(int number);

  // Builds the catalogue; run once by the module initializer.
  static void InitHtmlTagType();

  bool HasFlag(Flag f) const { return (flags & f) != 0; }

  const char* name;               // "td"; an end type's is "/td"
  int number;                     // an end type has its start type's
  int flags;                      // Flag bits
  const HtmlTagType* start_tag;   // itself for a start type
  const HtmlTagType* end_tag;     // itself for an end type; null without one
  int segment_separation;         // 0 when the tag is not listed
  TagSet* legal_content;          // the start types it may directly contain
  AttributeSet* boolean_attributes;  // shared by the end type

  // One member per record, named after the tag.
  static const HtmlTagType* comment_special;
  static const HtmlTagType* a_start;
  static const HtmlTagType* a_end;
  static const HtmlTagType* abbr_start;
  static const HtmlTagType* abbr_end;
  static const HtmlTagType* acronym_start;
  static const HtmlTagType* acronym_end;
  static const HtmlTagType* address_start;
  static const HtmlTagType* address_end;
  static const HtmlTagType* applet_start;
  static const HtmlTagType* applet_end;
  static const HtmlTagType* area_start;
  static const HtmlTagType* article_start;
  static const HtmlTagType* article_end;
  static const HtmlTagType* aside_start;
  static const HtmlTagType* aside_end;
  static const HtmlTagType* audio_start;
  static const HtmlTagType* audio_end;
  static const HtmlTagType* b_start;
  static const HtmlTagType* b_end;
  static const HtmlTagType* base_start;
  static const HtmlTagType* basefont_start;
  static const HtmlTagType* bdi_start;
  static const HtmlTagType* bdi_end;
  static const HtmlTagType* bdo_start;
  static const HtmlTagType* bdo_end;
  static const HtmlTagType* big_start;
  static const HtmlTagType* big_end;
  static const HtmlTagType* blink_start;
  static const HtmlTagType* blink_end;
  static const HtmlTagType* blockquote_start;
  static const HtmlTagType* blockquote_end;
  static const HtmlTagType* body_start;
  static const HtmlTagType* body_end;
  static const HtmlTagType* br_tag;
  static const HtmlTagType* button_start;
  static const HtmlTagType* button_end;
  static const HtmlTagType* canvas_start;
  static const HtmlTagType* canvas_end;
  static const HtmlTagType* caption_start;
  static const HtmlTagType* caption_end;
  static const HtmlTagType* center_start;
  static const HtmlTagType* center_end;
  static const HtmlTagType* cite_start;
  static const HtmlTagType* cite_end;
  static const HtmlTagType* code_start;
  static const HtmlTagType* code_end;
  static const HtmlTagType* col_start;
  static const HtmlTagType* colgroup_start;
  static const HtmlTagType* colgroup_end;
  static const HtmlTagType* command_start;
  static const HtmlTagType* data_start;
  static const HtmlTagType* data_end;
  static const HtmlTagType* datalist_start;
  static const HtmlTagType* datalist_end;
  static const HtmlTagType* dd_start;
  static const HtmlTagType* dd_end;
  static const HtmlTagType* defs_start;
  static const HtmlTagType* defs_end;
  static const HtmlTagType* del_start;
  static const HtmlTagType* del_end;
  static const HtmlTagType* details_start;
  static const HtmlTagType* details_end;
  static const HtmlTagType* dfn_start;
  static const HtmlTagType* dfn_end;
  static const HtmlTagType* dir_start;
  static const HtmlTagType* dir_end;
  static const HtmlTagType* div_start;
  static const HtmlTagType* div_end;
  static const HtmlTagType* dl_start;
  static const HtmlTagType* dl_end;
  static const HtmlTagType* dt_start;
  static const HtmlTagType* dt_end;
  static const HtmlTagType* em_start;
  static const HtmlTagType* em_end;
  static const HtmlTagType* embed_start;
  static const HtmlTagType* fieldset_start;
  static const HtmlTagType* fieldset_end;
  static const HtmlTagType* figcaption_start;
  static const HtmlTagType* figcaption_end;
  static const HtmlTagType* figure_start;
  static const HtmlTagType* figure_end;
  static const HtmlTagType* font_start;
  static const HtmlTagType* font_end;
  static const HtmlTagType* footer_start;
  static const HtmlTagType* footer_end;
  static const HtmlTagType* form_start;
  static const HtmlTagType* form_end;
  static const HtmlTagType* frame_tag;
  static const HtmlTagType* frameset_start;
  static const HtmlTagType* frameset_end;
  static const HtmlTagType* h1_start;
  static const HtmlTagType* h1_end;
  static const HtmlTagType* h2_start;
  static const HtmlTagType* h2_end;
  static const HtmlTagType* h3_start;
  static const HtmlTagType* h3_end;
  static const HtmlTagType* h4_start;
  static const HtmlTagType* h4_end;
  static const HtmlTagType* h5_start;
  static const HtmlTagType* h5_end;
  static const HtmlTagType* h6_start;
  static const HtmlTagType* h6_end;
  static const HtmlTagType* head_start;
  static const HtmlTagType* head_end;
  static const HtmlTagType* header_start;
  static const HtmlTagType* header_end;
  static const HtmlTagType* hgroup_start;
  static const HtmlTagType* hgroup_end;
  static const HtmlTagType* hr_tag;
  static const HtmlTagType* html_start;
  static const HtmlTagType* html_end;
  static const HtmlTagType* i_start;
  static const HtmlTagType* i_end;
  static const HtmlTagType* iframe_start;
  static const HtmlTagType* iframe_end;
  static const HtmlTagType* img_tag;
  static const HtmlTagType* input_tag;
  static const HtmlTagType* ins_start;
  static const HtmlTagType* ins_end;
  static const HtmlTagType* isindex_tag;
  static const HtmlTagType* kbd_start;
  static const HtmlTagType* kbd_end;
  static const HtmlTagType* keygen_start;
  static const HtmlTagType* label_start;
  static const HtmlTagType* label_end;
  static const HtmlTagType* legend_start;
  static const HtmlTagType* legend_end;
  static const HtmlTagType* li_start;
  static const HtmlTagType* li_end;
  static const HtmlTagType* lineargradient_start;
  static const HtmlTagType* lineargradient_end;
  static const HtmlTagType* link_start;
  static const HtmlTagType* main_start;
  static const HtmlTagType* main_end;
  static const HtmlTagType* map_start;
  static const HtmlTagType* map_end;
  static const HtmlTagType* mark_start;
  static const HtmlTagType* mark_end;
  static const HtmlTagType* menu_start;
  static const HtmlTagType* menu_end;
  static const HtmlTagType* menuitem_tag;
  static const HtmlTagType* meta_start;
  static const HtmlTagType* meter_start;
  static const HtmlTagType* meter_end;
  static const HtmlTagType* nav_start;
  static const HtmlTagType* nav_end;
  static const HtmlTagType* nobr_start;
  static const HtmlTagType* nobr_end;
  static const HtmlTagType* noframes_start;
  static const HtmlTagType* noframes_end;
  static const HtmlTagType* noindex_start;
  static const HtmlTagType* noindex_end;
  static const HtmlTagType* noscript_start;
  static const HtmlTagType* noscript_end;
  static const HtmlTagType* object_start;
  static const HtmlTagType* object_end;
  static const HtmlTagType* ol_start;
  static const HtmlTagType* ol_end;
  static const HtmlTagType* optgroup_start;
  static const HtmlTagType* optgroup_end;
  static const HtmlTagType* option_start;
  static const HtmlTagType* option_end;
  static const HtmlTagType* output_start;
  static const HtmlTagType* output_end;
  static const HtmlTagType* p_start;
  static const HtmlTagType* p_end;
  static const HtmlTagType* param_start;
  static const HtmlTagType* pre_start;
  static const HtmlTagType* pre_end;
  static const HtmlTagType* progress_start;
  static const HtmlTagType* progress_end;
  static const HtmlTagType* q_start;
  static const HtmlTagType* q_end;
  static const HtmlTagType* rb_start;
  static const HtmlTagType* rb_end;
  static const HtmlTagType* rp_start;
  static const HtmlTagType* rp_end;
  static const HtmlTagType* rt_start;
  static const HtmlTagType* rt_end;
  static const HtmlTagType* rtc_start;
  static const HtmlTagType* rtc_end;
  static const HtmlTagType* ruby_start;
  static const HtmlTagType* ruby_end;
  static const HtmlTagType* s_start;
  static const HtmlTagType* s_end;
  static const HtmlTagType* samp_start;
  static const HtmlTagType* samp_end;
  static const HtmlTagType* script_start;
  static const HtmlTagType* script_end;
  static const HtmlTagType* section_start;
  static const HtmlTagType* section_end;
  static const HtmlTagType* select_start;
  static const HtmlTagType* select_end;
  static const HtmlTagType* small_start;
  static const HtmlTagType* small_end;
  static const HtmlTagType* source_start;
  static const HtmlTagType* span_start;
  static const HtmlTagType* span_end;
  static const HtmlTagType* stop_start;
  static const HtmlTagType* stop_end;
  static const HtmlTagType* strike_start;
  static const HtmlTagType* strike_end;
  static const HtmlTagType* strong_start;
  static const HtmlTagType* strong_end;
  static const HtmlTagType* style_start;
  static const HtmlTagType* style_end;
  static const HtmlTagType* sub_start;
  static const HtmlTagType* sub_end;
  static const HtmlTagType* summary_start;
  static const HtmlTagType* summary_end;
  static const HtmlTagType* sup_start;
  static const HtmlTagType* sup_end;
  static const HtmlTagType* svg_start;
  static const HtmlTagType* svg_end;
  static const HtmlTagType* table_start;
  static const HtmlTagType* table_end;
  static const HtmlTagType* tbody_start;
  static const HtmlTagType* tbody_end;
  static const HtmlTagType* td_start;
  static const HtmlTagType* td_end;
  static const HtmlTagType* template_start;
  static const HtmlTagType* template_end;
  static const HtmlTagType* textarea_start;
  static const HtmlTagType* textarea_end;
  static const HtmlTagType* tfoot_start;
  static const HtmlTagType* tfoot_end;
  static const HtmlTagType* th_start;
  static const HtmlTagType* th_end;
  static const HtmlTagType* thead_start;
  static const HtmlTagType* thead_end;
  static const HtmlTagType* time_start;
  static const HtmlTagType* time_end;
  static const HtmlTagType* title_start;
  static const HtmlTagType* title_end;
  static const HtmlTagType* tr_start;
  static const HtmlTagType* tr_end;
  static const HtmlTagType* track_start;
  static const HtmlTagType* tt_start;
  static const HtmlTagType* tt_end;
  static const HtmlTagType* u_start;
  static const HtmlTagType* u_end;
  static const HtmlTagType* ul_start;
  static const HtmlTagType* ul_end;
  static const HtmlTagType* var_start;
  static const HtmlTagType* var_end;
  static const HtmlTagType* video_start;
  static const HtmlTagType* video_end;
  static const HtmlTagType* wbr_start;

};

class HtmlTagTypeIteratorImpl;

// Visits every record of the catalogue once, in no particular order.
class HtmlTagTypeIterator {
 public:
  HtmlTagTypeIterator();
  ~HtmlTagTypeIterator();
  HtmlTagTypeIterator(const HtmlTagTypeIterator&) = delete;
  HtmlTagTypeIterator& operator=(const HtmlTagTypeIterator&) = delete;

  bool done() const;
  const HtmlTagType* value() const;
  void Next();

 private:
  HtmlTagTypeIteratorImpl* impl_;  // owned
};

#endif  // WEBUTIL_HTML_HTMLTAGTYPE_H_
