#include "webutil/html/htmltagtype.h"

#include <string.h>

#include <string>
#include <unordered_map>

#include "base/logging.h"
#include "base/macros.h"
#include "base/tavrel_initializer.h"
#include "strings/ascii_ctype.h"
#include "webutil/html/htmlattrenum.h"
#include "webutil/html/htmltagenum.h"
#include "webutil/html/htmltagindex.h"

namespace {

typedef std::unordered_map<std::string, HtmlTagType*> NameMap;

// Every record by name; set once by the build.
NameMap* name_map = nullptr;

}  // namespace

// Defined by the build; null before it.
const HtmlTagType* HtmlTagType::comment_special = nullptr;
const HtmlTagType* HtmlTagType::a_start = nullptr;
const HtmlTagType* HtmlTagType::a_end = nullptr;
const HtmlTagType* HtmlTagType::abbr_start = nullptr;
const HtmlTagType* HtmlTagType::abbr_end = nullptr;
const HtmlTagType* HtmlTagType::acronym_start = nullptr;
const HtmlTagType* HtmlTagType::acronym_end = nullptr;
const HtmlTagType* HtmlTagType::address_start = nullptr;
const HtmlTagType* HtmlTagType::address_end = nullptr;
const HtmlTagType* HtmlTagType::applet_start = nullptr;
const HtmlTagType* HtmlTagType::applet_end = nullptr;
const HtmlTagType* HtmlTagType::area_start = nullptr;
const HtmlTagType* HtmlTagType::article_start = nullptr;
const HtmlTagType* HtmlTagType::article_end = nullptr;
const HtmlTagType* HtmlTagType::aside_start = nullptr;
const HtmlTagType* HtmlTagType::aside_end = nullptr;
const HtmlTagType* HtmlTagType::audio_start = nullptr;
const HtmlTagType* HtmlTagType::audio_end = nullptr;
const HtmlTagType* HtmlTagType::b_start = nullptr;
const HtmlTagType* HtmlTagType::b_end = nullptr;
const HtmlTagType* HtmlTagType::base_start = nullptr;
const HtmlTagType* HtmlTagType::basefont_start = nullptr;
const HtmlTagType* HtmlTagType::bdi_start = nullptr;
const HtmlTagType* HtmlTagType::bdi_end = nullptr;
const HtmlTagType* HtmlTagType::bdo_start = nullptr;
const HtmlTagType* HtmlTagType::bdo_end = nullptr;
const HtmlTagType* HtmlTagType::big_start = nullptr;
const HtmlTagType* HtmlTagType::big_end = nullptr;
const HtmlTagType* HtmlTagType::blink_start = nullptr;
const HtmlTagType* HtmlTagType::blink_end = nullptr;
const HtmlTagType* HtmlTagType::blockquote_start = nullptr;
const HtmlTagType* HtmlTagType::blockquote_end = nullptr;
const HtmlTagType* HtmlTagType::body_start = nullptr;
const HtmlTagType* HtmlTagType::body_end = nullptr;
const HtmlTagType* HtmlTagType::br_tag = nullptr;
const HtmlTagType* HtmlTagType::button_start = nullptr;
const HtmlTagType* HtmlTagType::button_end = nullptr;
const HtmlTagType* HtmlTagType::canvas_start = nullptr;
const HtmlTagType* HtmlTagType::canvas_end = nullptr;
const HtmlTagType* HtmlTagType::caption_start = nullptr;
const HtmlTagType* HtmlTagType::caption_end = nullptr;
const HtmlTagType* HtmlTagType::center_start = nullptr;
const HtmlTagType* HtmlTagType::center_end = nullptr;
const HtmlTagType* HtmlTagType::cite_start = nullptr;
const HtmlTagType* HtmlTagType::cite_end = nullptr;
const HtmlTagType* HtmlTagType::code_start = nullptr;
const HtmlTagType* HtmlTagType::code_end = nullptr;
const HtmlTagType* HtmlTagType::col_start = nullptr;
const HtmlTagType* HtmlTagType::colgroup_start = nullptr;
const HtmlTagType* HtmlTagType::colgroup_end = nullptr;
const HtmlTagType* HtmlTagType::command_start = nullptr;
const HtmlTagType* HtmlTagType::data_start = nullptr;
const HtmlTagType* HtmlTagType::data_end = nullptr;
const HtmlTagType* HtmlTagType::datalist_start = nullptr;
const HtmlTagType* HtmlTagType::datalist_end = nullptr;
const HtmlTagType* HtmlTagType::dd_start = nullptr;
const HtmlTagType* HtmlTagType::dd_end = nullptr;
const HtmlTagType* HtmlTagType::defs_start = nullptr;
const HtmlTagType* HtmlTagType::defs_end = nullptr;
const HtmlTagType* HtmlTagType::del_start = nullptr;
const HtmlTagType* HtmlTagType::del_end = nullptr;
const HtmlTagType* HtmlTagType::details_start = nullptr;
const HtmlTagType* HtmlTagType::details_end = nullptr;
const HtmlTagType* HtmlTagType::dfn_start = nullptr;
const HtmlTagType* HtmlTagType::dfn_end = nullptr;
const HtmlTagType* HtmlTagType::dir_start = nullptr;
const HtmlTagType* HtmlTagType::dir_end = nullptr;
const HtmlTagType* HtmlTagType::div_start = nullptr;
const HtmlTagType* HtmlTagType::div_end = nullptr;
const HtmlTagType* HtmlTagType::dl_start = nullptr;
const HtmlTagType* HtmlTagType::dl_end = nullptr;
const HtmlTagType* HtmlTagType::dt_start = nullptr;
const HtmlTagType* HtmlTagType::dt_end = nullptr;
const HtmlTagType* HtmlTagType::em_start = nullptr;
const HtmlTagType* HtmlTagType::em_end = nullptr;
const HtmlTagType* HtmlTagType::embed_start = nullptr;
const HtmlTagType* HtmlTagType::fieldset_start = nullptr;
const HtmlTagType* HtmlTagType::fieldset_end = nullptr;
const HtmlTagType* HtmlTagType::figcaption_start = nullptr;
const HtmlTagType* HtmlTagType::figcaption_end = nullptr;
const HtmlTagType* HtmlTagType::figure_start = nullptr;
const HtmlTagType* HtmlTagType::figure_end = nullptr;
const HtmlTagType* HtmlTagType::font_start = nullptr;
const HtmlTagType* HtmlTagType::font_end = nullptr;
const HtmlTagType* HtmlTagType::footer_start = nullptr;
const HtmlTagType* HtmlTagType::footer_end = nullptr;
const HtmlTagType* HtmlTagType::form_start = nullptr;
const HtmlTagType* HtmlTagType::form_end = nullptr;
const HtmlTagType* HtmlTagType::frame_tag = nullptr;
const HtmlTagType* HtmlTagType::frameset_start = nullptr;
const HtmlTagType* HtmlTagType::frameset_end = nullptr;
const HtmlTagType* HtmlTagType::h1_start = nullptr;
const HtmlTagType* HtmlTagType::h1_end = nullptr;
const HtmlTagType* HtmlTagType::h2_start = nullptr;
const HtmlTagType* HtmlTagType::h2_end = nullptr;
const HtmlTagType* HtmlTagType::h3_start = nullptr;
const HtmlTagType* HtmlTagType::h3_end = nullptr;
const HtmlTagType* HtmlTagType::h4_start = nullptr;
const HtmlTagType* HtmlTagType::h4_end = nullptr;
const HtmlTagType* HtmlTagType::h5_start = nullptr;
const HtmlTagType* HtmlTagType::h5_end = nullptr;
const HtmlTagType* HtmlTagType::h6_start = nullptr;
const HtmlTagType* HtmlTagType::h6_end = nullptr;
const HtmlTagType* HtmlTagType::head_start = nullptr;
const HtmlTagType* HtmlTagType::head_end = nullptr;
const HtmlTagType* HtmlTagType::header_start = nullptr;
const HtmlTagType* HtmlTagType::header_end = nullptr;
const HtmlTagType* HtmlTagType::hgroup_start = nullptr;
const HtmlTagType* HtmlTagType::hgroup_end = nullptr;
const HtmlTagType* HtmlTagType::hr_tag = nullptr;
const HtmlTagType* HtmlTagType::html_start = nullptr;
const HtmlTagType* HtmlTagType::html_end = nullptr;
const HtmlTagType* HtmlTagType::i_start = nullptr;
const HtmlTagType* HtmlTagType::i_end = nullptr;
const HtmlTagType* HtmlTagType::iframe_start = nullptr;
const HtmlTagType* HtmlTagType::iframe_end = nullptr;
const HtmlTagType* HtmlTagType::img_tag = nullptr;
const HtmlTagType* HtmlTagType::input_tag = nullptr;
const HtmlTagType* HtmlTagType::ins_start = nullptr;
const HtmlTagType* HtmlTagType::ins_end = nullptr;
const HtmlTagType* HtmlTagType::isindex_tag = nullptr;
const HtmlTagType* HtmlTagType::kbd_start = nullptr;
const HtmlTagType* HtmlTagType::kbd_end = nullptr;
const HtmlTagType* HtmlTagType::keygen_start = nullptr;
const HtmlTagType* HtmlTagType::label_start = nullptr;
const HtmlTagType* HtmlTagType::label_end = nullptr;
const HtmlTagType* HtmlTagType::legend_start = nullptr;
const HtmlTagType* HtmlTagType::legend_end = nullptr;
const HtmlTagType* HtmlTagType::li_start = nullptr;
const HtmlTagType* HtmlTagType::li_end = nullptr;
const HtmlTagType* HtmlTagType::lineargradient_start = nullptr;
const HtmlTagType* HtmlTagType::lineargradient_end = nullptr;
const HtmlTagType* HtmlTagType::link_start = nullptr;
const HtmlTagType* HtmlTagType::main_start = nullptr;
const HtmlTagType* HtmlTagType::main_end = nullptr;
const HtmlTagType* HtmlTagType::map_start = nullptr;
const HtmlTagType* HtmlTagType::map_end = nullptr;
const HtmlTagType* HtmlTagType::mark_start = nullptr;
const HtmlTagType* HtmlTagType::mark_end = nullptr;
const HtmlTagType* HtmlTagType::menu_start = nullptr;
const HtmlTagType* HtmlTagType::menu_end = nullptr;
const HtmlTagType* HtmlTagType::menuitem_tag = nullptr;
const HtmlTagType* HtmlTagType::meta_start = nullptr;
const HtmlTagType* HtmlTagType::meter_start = nullptr;
const HtmlTagType* HtmlTagType::meter_end = nullptr;
const HtmlTagType* HtmlTagType::nav_start = nullptr;
const HtmlTagType* HtmlTagType::nav_end = nullptr;
const HtmlTagType* HtmlTagType::nobr_start = nullptr;
const HtmlTagType* HtmlTagType::nobr_end = nullptr;
const HtmlTagType* HtmlTagType::noframes_start = nullptr;
const HtmlTagType* HtmlTagType::noframes_end = nullptr;
const HtmlTagType* HtmlTagType::noindex_start = nullptr;
const HtmlTagType* HtmlTagType::noindex_end = nullptr;
const HtmlTagType* HtmlTagType::noscript_start = nullptr;
const HtmlTagType* HtmlTagType::noscript_end = nullptr;
const HtmlTagType* HtmlTagType::object_start = nullptr;
const HtmlTagType* HtmlTagType::object_end = nullptr;
const HtmlTagType* HtmlTagType::ol_start = nullptr;
const HtmlTagType* HtmlTagType::ol_end = nullptr;
const HtmlTagType* HtmlTagType::optgroup_start = nullptr;
const HtmlTagType* HtmlTagType::optgroup_end = nullptr;
const HtmlTagType* HtmlTagType::option_start = nullptr;
const HtmlTagType* HtmlTagType::option_end = nullptr;
const HtmlTagType* HtmlTagType::output_start = nullptr;
const HtmlTagType* HtmlTagType::output_end = nullptr;
const HtmlTagType* HtmlTagType::p_start = nullptr;
const HtmlTagType* HtmlTagType::p_end = nullptr;
const HtmlTagType* HtmlTagType::param_start = nullptr;
const HtmlTagType* HtmlTagType::pre_start = nullptr;
const HtmlTagType* HtmlTagType::pre_end = nullptr;
const HtmlTagType* HtmlTagType::progress_start = nullptr;
const HtmlTagType* HtmlTagType::progress_end = nullptr;
const HtmlTagType* HtmlTagType::q_start = nullptr;
const HtmlTagType* HtmlTagType::q_end = nullptr;
const HtmlTagType* HtmlTagType::rb_start = nullptr;
const HtmlTagType* HtmlTagType::rb_end = nullptr;
const HtmlTagType* HtmlTagType::rp_start = nullptr;
const HtmlTagType* HtmlTagType::rp_end = nullptr;
const HtmlTagType* HtmlTagType::rt_start = nullptr;
const HtmlTagType* HtmlTagType::rt_end = nullptr;
const HtmlTagType* HtmlTagType::rtc_start = nullptr;
const HtmlTagType* HtmlTagType::rtc_end = nullptr;
const HtmlTagType* HtmlTagType::ruby_start = nullptr;
const HtmlTagType* HtmlTagType::ruby_end = nullptr;
const HtmlTagType* HtmlTagType::s_start = nullptr;
const HtmlTagType* HtmlTagType::s_end = nullptr;
const HtmlTagType* HtmlTagType::samp_start = nullptr;
const HtmlTagType* HtmlTagType::samp_end = nullptr;
const HtmlTagType* HtmlTagType::script_start = nullptr;
const HtmlTagType* HtmlTagType::script_end = nullptr;
const HtmlTagType* HtmlTagType::section_start = nullptr;
const HtmlTagType* HtmlTagType::section_end = nullptr;
const HtmlTagType* HtmlTagType::select_start = nullptr;
const HtmlTagType* HtmlTagType::select_end = nullptr;
const HtmlTagType* HtmlTagType::small_start = nullptr;
const HtmlTagType* HtmlTagType::small_end = nullptr;
const HtmlTagType* HtmlTagType::source_start = nullptr;
const HtmlTagType* HtmlTagType::span_start = nullptr;
const HtmlTagType* HtmlTagType::span_end = nullptr;
const HtmlTagType* HtmlTagType::stop_start = nullptr;
const HtmlTagType* HtmlTagType::stop_end = nullptr;
const HtmlTagType* HtmlTagType::strike_start = nullptr;
const HtmlTagType* HtmlTagType::strike_end = nullptr;
const HtmlTagType* HtmlTagType::strong_start = nullptr;
const HtmlTagType* HtmlTagType::strong_end = nullptr;
const HtmlTagType* HtmlTagType::style_start = nullptr;
const HtmlTagType* HtmlTagType::style_end = nullptr;
const HtmlTagType* HtmlTagType::sub_start = nullptr;
const HtmlTagType* HtmlTagType::sub_end = nullptr;
const HtmlTagType* HtmlTagType::summary_start = nullptr;
const HtmlTagType* HtmlTagType::summary_end = nullptr;
const HtmlTagType* HtmlTagType::sup_start = nullptr;
const HtmlTagType* HtmlTagType::sup_end = nullptr;
const HtmlTagType* HtmlTagType::svg_start = nullptr;
const HtmlTagType* HtmlTagType::svg_end = nullptr;
const HtmlTagType* HtmlTagType::table_start = nullptr;
const HtmlTagType* HtmlTagType::table_end = nullptr;
const HtmlTagType* HtmlTagType::tbody_start = nullptr;
const HtmlTagType* HtmlTagType::tbody_end = nullptr;
const HtmlTagType* HtmlTagType::td_start = nullptr;
const HtmlTagType* HtmlTagType::td_end = nullptr;
const HtmlTagType* HtmlTagType::template_start = nullptr;
const HtmlTagType* HtmlTagType::template_end = nullptr;
const HtmlTagType* HtmlTagType::textarea_start = nullptr;
const HtmlTagType* HtmlTagType::textarea_end = nullptr;
const HtmlTagType* HtmlTagType::tfoot_start = nullptr;
const HtmlTagType* HtmlTagType::tfoot_end = nullptr;
const HtmlTagType* HtmlTagType::th_start = nullptr;
const HtmlTagType* HtmlTagType::th_end = nullptr;
const HtmlTagType* HtmlTagType::thead_start = nullptr;
const HtmlTagType* HtmlTagType::thead_end = nullptr;
const HtmlTagType* HtmlTagType::time_start = nullptr;
const HtmlTagType* HtmlTagType::time_end = nullptr;
const HtmlTagType* HtmlTagType::title_start = nullptr;
const HtmlTagType* HtmlTagType::title_end = nullptr;
const HtmlTagType* HtmlTagType::tr_start = nullptr;
const HtmlTagType* HtmlTagType::tr_end = nullptr;
const HtmlTagType* HtmlTagType::track_start = nullptr;
const HtmlTagType* HtmlTagType::tt_start = nullptr;
const HtmlTagType* HtmlTagType::tt_end = nullptr;
const HtmlTagType* HtmlTagType::u_start = nullptr;
const HtmlTagType* HtmlTagType::u_end = nullptr;
const HtmlTagType* HtmlTagType::ul_start = nullptr;
const HtmlTagType* HtmlTagType::ul_end = nullptr;
const HtmlTagType* HtmlTagType::var_start = nullptr;
const HtmlTagType* HtmlTagType::var_end = nullptr;
const HtmlTagType* HtmlTagType::video_start = nullptr;
const HtmlTagType* HtmlTagType::video_end = nullptr;
const HtmlTagType* HtmlTagType::wbr_start = nullptr;

namespace {

// One row per tag: its name and the members that receive its start and
// end types (null when the tag has no end tag).
struct TagRow {
  const char* name;
  const HtmlTagType** start;
  const HtmlTagType** end;
};

const TagRow tag_info[] = {
    {"!--", &HtmlTagType::comment_special, nullptr},
    {"a", &HtmlTagType::a_start, &HtmlTagType::a_end},
    {"abbr", &HtmlTagType::abbr_start, &HtmlTagType::abbr_end},
    {"acronym", &HtmlTagType::acronym_start, &HtmlTagType::acronym_end},
    {"address", &HtmlTagType::address_start, &HtmlTagType::address_end},
    {"applet", &HtmlTagType::applet_start, &HtmlTagType::applet_end},
    {"area", &HtmlTagType::area_start, nullptr},
    {"article", &HtmlTagType::article_start, &HtmlTagType::article_end},
    {"aside", &HtmlTagType::aside_start, &HtmlTagType::aside_end},
    {"audio", &HtmlTagType::audio_start, &HtmlTagType::audio_end},
    {"b", &HtmlTagType::b_start, &HtmlTagType::b_end},
    {"base", &HtmlTagType::base_start, nullptr},
    {"basefont", &HtmlTagType::basefont_start, nullptr},
    {"bdi", &HtmlTagType::bdi_start, &HtmlTagType::bdi_end},
    {"bdo", &HtmlTagType::bdo_start, &HtmlTagType::bdo_end},
    {"big", &HtmlTagType::big_start, &HtmlTagType::big_end},
    {"blink", &HtmlTagType::blink_start, &HtmlTagType::blink_end},
    {"blockquote", &HtmlTagType::blockquote_start, &HtmlTagType::blockquote_end},
    {"body", &HtmlTagType::body_start, &HtmlTagType::body_end},
    {"br", &HtmlTagType::br_tag, nullptr},
    {"button", &HtmlTagType::button_start, &HtmlTagType::button_end},
    {"canvas", &HtmlTagType::canvas_start, &HtmlTagType::canvas_end},
    {"caption", &HtmlTagType::caption_start, &HtmlTagType::caption_end},
    {"center", &HtmlTagType::center_start, &HtmlTagType::center_end},
    {"cite", &HtmlTagType::cite_start, &HtmlTagType::cite_end},
    {"code", &HtmlTagType::code_start, &HtmlTagType::code_end},
    {"col", &HtmlTagType::col_start, nullptr},
    {"colgroup", &HtmlTagType::colgroup_start, &HtmlTagType::colgroup_end},
    {"command", &HtmlTagType::command_start, nullptr},
    {"data", &HtmlTagType::data_start, &HtmlTagType::data_end},
    {"datalist", &HtmlTagType::datalist_start, &HtmlTagType::datalist_end},
    {"dd", &HtmlTagType::dd_start, &HtmlTagType::dd_end},
    {"defs", &HtmlTagType::defs_start, &HtmlTagType::defs_end},
    {"del", &HtmlTagType::del_start, &HtmlTagType::del_end},
    {"details", &HtmlTagType::details_start, &HtmlTagType::details_end},
    {"dfn", &HtmlTagType::dfn_start, &HtmlTagType::dfn_end},
    {"dir", &HtmlTagType::dir_start, &HtmlTagType::dir_end},
    {"div", &HtmlTagType::div_start, &HtmlTagType::div_end},
    {"dl", &HtmlTagType::dl_start, &HtmlTagType::dl_end},
    {"dt", &HtmlTagType::dt_start, &HtmlTagType::dt_end},
    {"em", &HtmlTagType::em_start, &HtmlTagType::em_end},
    {"embed", &HtmlTagType::embed_start, nullptr},
    {"fieldset", &HtmlTagType::fieldset_start, &HtmlTagType::fieldset_end},
    {"figcaption", &HtmlTagType::figcaption_start, &HtmlTagType::figcaption_end},
    {"figure", &HtmlTagType::figure_start, &HtmlTagType::figure_end},
    {"font", &HtmlTagType::font_start, &HtmlTagType::font_end},
    {"footer", &HtmlTagType::footer_start, &HtmlTagType::footer_end},
    {"form", &HtmlTagType::form_start, &HtmlTagType::form_end},
    {"frame", &HtmlTagType::frame_tag, nullptr},
    {"frameset", &HtmlTagType::frameset_start, &HtmlTagType::frameset_end},
    {"h1", &HtmlTagType::h1_start, &HtmlTagType::h1_end},
    {"h2", &HtmlTagType::h2_start, &HtmlTagType::h2_end},
    {"h3", &HtmlTagType::h3_start, &HtmlTagType::h3_end},
    {"h4", &HtmlTagType::h4_start, &HtmlTagType::h4_end},
    {"h5", &HtmlTagType::h5_start, &HtmlTagType::h5_end},
    {"h6", &HtmlTagType::h6_start, &HtmlTagType::h6_end},
    {"head", &HtmlTagType::head_start, &HtmlTagType::head_end},
    {"header", &HtmlTagType::header_start, &HtmlTagType::header_end},
    {"hgroup", &HtmlTagType::hgroup_start, &HtmlTagType::hgroup_end},
    {"hr", &HtmlTagType::hr_tag, nullptr},
    {"html", &HtmlTagType::html_start, &HtmlTagType::html_end},
    {"i", &HtmlTagType::i_start, &HtmlTagType::i_end},
    {"iframe", &HtmlTagType::iframe_start, &HtmlTagType::iframe_end},
    {"img", &HtmlTagType::img_tag, nullptr},
    {"input", &HtmlTagType::input_tag, nullptr},
    {"ins", &HtmlTagType::ins_start, &HtmlTagType::ins_end},
    {"isindex", &HtmlTagType::isindex_tag, nullptr},
    {"kbd", &HtmlTagType::kbd_start, &HtmlTagType::kbd_end},
    {"keygen", &HtmlTagType::keygen_start, nullptr},
    {"label", &HtmlTagType::label_start, &HtmlTagType::label_end},
    {"legend", &HtmlTagType::legend_start, &HtmlTagType::legend_end},
    {"li", &HtmlTagType::li_start, &HtmlTagType::li_end},
    {"lineargradient", &HtmlTagType::lineargradient_start, &HtmlTagType::lineargradient_end},
    {"link", &HtmlTagType::link_start, nullptr},
    {"main", &HtmlTagType::main_start, &HtmlTagType::main_end},
    {"map", &HtmlTagType::map_start, &HtmlTagType::map_end},
    {"mark", &HtmlTagType::mark_start, &HtmlTagType::mark_end},
    {"menu", &HtmlTagType::menu_start, &HtmlTagType::menu_end},
    {"menuitem", &HtmlTagType::menuitem_tag, nullptr},
    {"meta", &HtmlTagType::meta_start, nullptr},
    {"meter", &HtmlTagType::meter_start, &HtmlTagType::meter_end},
    {"nav", &HtmlTagType::nav_start, &HtmlTagType::nav_end},
    {"nobr", &HtmlTagType::nobr_start, &HtmlTagType::nobr_end},
    {"noframes", &HtmlTagType::noframes_start, &HtmlTagType::noframes_end},
    {"noindex", &HtmlTagType::noindex_start, &HtmlTagType::noindex_end},
    {"noscript", &HtmlTagType::noscript_start, &HtmlTagType::noscript_end},
    {"object", &HtmlTagType::object_start, &HtmlTagType::object_end},
    {"ol", &HtmlTagType::ol_start, &HtmlTagType::ol_end},
    {"optgroup", &HtmlTagType::optgroup_start, &HtmlTagType::optgroup_end},
    {"option", &HtmlTagType::option_start, &HtmlTagType::option_end},
    {"output", &HtmlTagType::output_start, &HtmlTagType::output_end},
    {"p", &HtmlTagType::p_start, &HtmlTagType::p_end},
    {"param", &HtmlTagType::param_start, nullptr},
    {"pre", &HtmlTagType::pre_start, &HtmlTagType::pre_end},
    {"progress", &HtmlTagType::progress_start, &HtmlTagType::progress_end},
    {"q", &HtmlTagType::q_start, &HtmlTagType::q_end},
    {"rb", &HtmlTagType::rb_start, &HtmlTagType::rb_end},
    {"rp", &HtmlTagType::rp_start, &HtmlTagType::rp_end},
    {"rt", &HtmlTagType::rt_start, &HtmlTagType::rt_end},
    {"rtc", &HtmlTagType::rtc_start, &HtmlTagType::rtc_end},
    {"ruby", &HtmlTagType::ruby_start, &HtmlTagType::ruby_end},
    {"s", &HtmlTagType::s_start, &HtmlTagType::s_end},
    {"samp", &HtmlTagType::samp_start, &HtmlTagType::samp_end},
    {"script", &HtmlTagType::script_start, &HtmlTagType::script_end},
    {"section", &HtmlTagType::section_start, &HtmlTagType::section_end},
    {"select", &HtmlTagType::select_start, &HtmlTagType::select_end},
    {"small", &HtmlTagType::small_start, &HtmlTagType::small_end},
    {"source", &HtmlTagType::source_start, nullptr},
    {"span", &HtmlTagType::span_start, &HtmlTagType::span_end},
    {"stop", &HtmlTagType::stop_start, &HtmlTagType::stop_end},
    {"strike", &HtmlTagType::strike_start, &HtmlTagType::strike_end},
    {"strong", &HtmlTagType::strong_start, &HtmlTagType::strong_end},
    {"style", &HtmlTagType::style_start, &HtmlTagType::style_end},
    {"sub", &HtmlTagType::sub_start, &HtmlTagType::sub_end},
    {"summary", &HtmlTagType::summary_start, &HtmlTagType::summary_end},
    {"sup", &HtmlTagType::sup_start, &HtmlTagType::sup_end},
    {"svg", &HtmlTagType::svg_start, &HtmlTagType::svg_end},
    {"table", &HtmlTagType::table_start, &HtmlTagType::table_end},
    {"tbody", &HtmlTagType::tbody_start, &HtmlTagType::tbody_end},
    {"td", &HtmlTagType::td_start, &HtmlTagType::td_end},
    {"template", &HtmlTagType::template_start, &HtmlTagType::template_end},
    {"textarea", &HtmlTagType::textarea_start, &HtmlTagType::textarea_end},
    {"tfoot", &HtmlTagType::tfoot_start, &HtmlTagType::tfoot_end},
    {"th", &HtmlTagType::th_start, &HtmlTagType::th_end},
    {"thead", &HtmlTagType::thead_start, &HtmlTagType::thead_end},
    {"time", &HtmlTagType::time_start, &HtmlTagType::time_end},
    {"title", &HtmlTagType::title_start, &HtmlTagType::title_end},
    {"tr", &HtmlTagType::tr_start, &HtmlTagType::tr_end},
    {"track", &HtmlTagType::track_start, nullptr},
    {"tt", &HtmlTagType::tt_start, &HtmlTagType::tt_end},
    {"u", &HtmlTagType::u_start, &HtmlTagType::u_end},
    {"ul", &HtmlTagType::ul_start, &HtmlTagType::ul_end},
    {"var", &HtmlTagType::var_start, &HtmlTagType::var_end},
    {"video", &HtmlTagType::video_start, &HtmlTagType::video_end},
    {"wbr", &HtmlTagType::wbr_start, nullptr},
};

const char* const start_optional_tags[] = {"body", "tbody", "head", "html"};
const char* const end_optional_tags[] = {"body", "p", "dt", "dd", "li", "option", "thead", "tfoot", "tbody", "colgroup", "tr", "th", "td", "head", "html"};
const char* const block_tags[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "noindex"};
const char* const inline_tags[] = {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button", "nobr"};
const char* const split_tags[] = {"applet", "br", "caption", "/caption", "form", "frame", "h1", "/h1", "h2", "/h2", "h3", "/h3", "h4", "/h4", "h5", "/h5", "h6", "/h6", "hr", "li", "noframes", "/noframes", "ol", "/ol", "option", "/option", "p", "/p", "select", "/select", "table", "/table", "/title", "tr", "/tr", "ul", "/ul"};
const char* const not_lexer_term_ending_tags[] = {"strong", "b", "em", "i", "u", "strike", "s", "blink", "tt", "big", "small", "font", "style", "script", "!--"};
const char* const no_style_leaks_in[] = {"table", "th", "tr", "td"};
const char* const no_style_leaks_out[] = {"table", "th", "tr", "td"};
const char* const not_html_inside[] = {"script", "style"};
const char* const closes_self[] = {"select", "body", "a", "title", "style", "script", "td", "tr", "frame"};
const char* const fragile[] = {"a"};
const char* const ends_fragile[] = {"body", "table", "td", "tr", "frame"};
const char* const not_visible_text_content[] = {"head", "style", "script", "option", "menuitem"};

struct FlagList {
  const char* const* names;
  size_t size;
  int flag;
  bool also_on_end;  // the bit goes on the end type too
};

const FlagList kFlagLists[] = {
    {start_optional_tags, arraysize(start_optional_tags), HtmlTagType::kStartOptional, true},
    {end_optional_tags, arraysize(end_optional_tags), HtmlTagType::kEndOptional, true},
    {block_tags, arraysize(block_tags), HtmlTagType::kBlock, true},
    {inline_tags, arraysize(inline_tags), HtmlTagType::kInline, true},
    {split_tags, arraysize(split_tags), HtmlTagType::kSplit, false},
    {not_lexer_term_ending_tags, arraysize(not_lexer_term_ending_tags), HtmlTagType::kNotLexerTermEnding, true},
    {no_style_leaks_in, arraysize(no_style_leaks_in), HtmlTagType::kNoStyleLeaksIn, true},
    {no_style_leaks_out, arraysize(no_style_leaks_out), HtmlTagType::kNoStyleLeaksOut, true},
    {not_html_inside, arraysize(not_html_inside), HtmlTagType::kNotHtmlInside, true},
    {closes_self, arraysize(closes_self), HtmlTagType::kClosesSelf, false},
    {fragile, arraysize(fragile), HtmlTagType::kFragile, false},
    {ends_fragile, arraysize(ends_fragile), HtmlTagType::kEndsFragile, true},
    {not_visible_text_content, arraysize(not_visible_text_content), HtmlTagType::kNotVisibleTextContent, true},
};

// Each tag and the names it may directly contain (at most 100).
struct ContainerRow {
  const char* tag;
  const char* contents[100];
};

const ContainerRow legal_container_info[] = {
    {"tt", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"i", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"b", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"u", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"s", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"strike", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"big", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"small", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"em", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"strong", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"dfn", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"code", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"samp", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"kbd", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"var", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"cite", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"abbr", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"acronym", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"sub", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"sup", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"span", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"bdo", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"font", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"p", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"h1", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"h2", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"h3", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"h4", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"h5", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"h6", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"q", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"dt", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"legend", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"caption", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"a", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"label", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "button"}},
    {"pre", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "br", "script", "map", "q", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"address", {"#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button", "p"}},
    {"body", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button", "ins", "del"}},
    {"div", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"center", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"blockquote", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"ins", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"del", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"dd", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"li", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"th", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"td", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"iframe", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"noframes", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"noscript", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"form", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button"}},
    {"fieldset", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button", "legend"}},
    {"button", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "hr", "table", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo"}},
    {"object", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button", "param"}},
    {"applet", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "#pcdata", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button", "param"}},
    {"map", {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "area"}},
    {"dl", {"dt", "dd"}},
    {"ol", {"li"}},
    {"ul", {"li"}},
    {"dir", {"li"}},
    {"menu", {"li", "menuitem"}},
    {"select", {"optgroup", "option"}},
    {"optgroup", {"option"}},
    {"option", {"#pcdata"}},
    {"textarea", {"#pcdata"}},
    {"title", {"#pcdata"}},
    {"table", {"caption", "col", "colgroup", "thead", "tfoot", "tbody"}},
    {"thead", {"tr"}},
    {"tfoot", {"tr"}},
    {"tbody", {"tr"}},
    {"colgroup", {"col"}},
    {"tr", {"th", "td"}},
    {"head", {"title", "isindex", "base", "script", "style", "meta", "link", "object"}},
    {"style", {"cdata"}},
    {"script", {"cdata"}},
    {"html", {"head", "body"}},
    {"basefont", {}},
    {"br", {}},
    {"area", {}},
    {"link", {}},
    {"img", {}},
    {"param", {}},
    {"hr", {}},
    {"input", {}},
    {"col", {}},
    {"isindex", {}},
    {"base", {}},
    {"meta", {}},
};

struct BooleanAttrRow {
  const char* tag;
  const char* attributes[4];
};

const BooleanAttrRow legal_boolean_attr_info[] = {
    {"area", {"nohref"}},
    {"button", {"disabled"}},
    {"dir", {"compact"}},
    {"dl", {"compact"}},
    {"frame", {"noresize"}},
    {"hr", {"noshade"}},
    {"img", {"ismap"}},
    {"input", {"checked", "disabled", "ismap", "readonly"}},
    {"li", {"itemscope"}},
    {"menu", {"compact"}},
    {"object", {"declare"}},
    {"ol", {"compact"}},
    {"optgroup", {"disabled"}},
    {"option", {"disabled", "selected"}},
    {"script", {"defer"}},
    {"select", {"disabled", "multiple"}},
    {"td", {"nowrap"}},
    {"textarea", {"disabled", "readonly"}},
    {"th", {"nowrap"}},
    {"ul", {"compact"}},
};

struct SegmentRow {
  const char* name;
  int separation;
  int flag;
};

const SegmentRow segment_info[] = {
    {"address", 13, 0},
    {"/address", 13, 0},
    {"blockquote", 13, 0},
    {"/blockquote", 13, 0},
    {"br", 5, 0},
    {"div", 5, HtmlTagType::kSegmentContainer},
    {"/div", 5, HtmlTagType::kSegmentContainer},
    {"form", 10, 0},
    {"p", 12, 0},
    {"/p", 12, 0},
    {"pre", 7, 0},
    {"/pre", 7, 0},
    {"h1", 62, 0},
    {"/h1", 60, 0},
    {"h2", 52, 0},
    {"/h2", 50, 0},
    {"h3", 42, 0},
    {"/h3", 40, 0},
    {"h4", 32, 0},
    {"/h4", 30, 0},
    {"h5", 22, 0},
    {"/h5", 20, 0},
    {"h6", 12, 0},
    {"/h6", 10, 0},
    {"center", 62, 0},
    {"/center", 60, 0},
    {"hr", 100, 0},
    {"dir", 15, HtmlTagType::kSegmentContainer},
    {"/dir", 17, HtmlTagType::kSegmentContainer},
    {"menu", 15, HtmlTagType::kSegmentContainer},
    {"/menu", 17, HtmlTagType::kSegmentContainer},
    {"ul", 15, HtmlTagType::kSegmentContainer},
    {"/ul", 17, HtmlTagType::kSegmentContainer},
    {"ol", 15, HtmlTagType::kSegmentContainer},
    {"/ol", 17, HtmlTagType::kSegmentContainer},
    {"dl", 15, HtmlTagType::kSegmentContainer},
    {"/dl", 17, HtmlTagType::kSegmentContainer},
    {"li", 200, 0},
    {"dt", 200, 0},
    {"/dt", 200, 0},
    {"dd", 200, 0},
    {"/dd", 200, 0},
    {"table", 20, 0},
    {"/table", 20, 0},
    {"tr", 10, HtmlTagType::kSegmentContainer},
    {"/tr", 10, HtmlTagType::kSegmentContainer},
    {"td", 200, 0},
    {"applet", 80, 0},
    {"object", 80, 0},
    {"input", 3, 0},
    {"isindex", 3, 0},
    {"img", 3, 0},
};

}  // namespace

namespace {

HtmlTagType* Find(const char* name) {
  auto it = name_map->find(name);
  return it == name_map->end() ? nullptr : it->second;
}

}  // namespace

void HtmlTagType::InitHtmlTagType() {
  name_map = new NameMap;
  HtmlTagIndex index;
  for (const TagRow& row : tag_info) {
    HtmlTagType* start = new HtmlTagType{row.name, index.AddHtmlTag(row.name), 0,
                                         nullptr, nullptr, 0, new TagSet, new AttributeSet};
    start->start_tag = start;
    *row.start = start;
    CHECK(name_map->find(start->name) == name_map->end());
    (*name_map)[start->name] = start;
    if (row.end != nullptr) {
      const std::string end_name = std::string("/") + row.name;
      HtmlTagType* end = new HtmlTagType;
      start->end_tag = end;
      *end = *start;
      end->name = strdup(end_name.c_str());
      end->flags |= kEndTag;
      end->end_tag = end;
      end->segment_separation = 0;
      end->legal_content = new TagSet;
      *row.end = end;
      CHECK(name_map->find(end_name) == name_map->end());
      (*name_map)[end_name] = end;
    } else {
      start->flags |= kNoEndTag;
    }
  }
  for (const FlagList& list : kFlagLists) {
    for (size_t i = 0; i < list.size; ++i) {
      HtmlTagType* tag = Find(list.names[i]);
      if (tag == nullptr && list.names[i][0] == '#') continue;
      CHECK(tag != nullptr) << list.names[i];
      tag->flags |= list.flag;
      if (list.also_on_end && tag->end_tag != nullptr) {
        CHECK((*name_map)[tag->end_tag->name] == tag->end_tag);
        (*name_map)[tag->end_tag->name]->flags |= list.flag;
      }
    }
  }
  for (const ContainerRow& row : legal_container_info) {
    HtmlTagType* tag = Find(row.tag);
    if (tag == nullptr) continue;
    for (const char* const* name = row.contents; name < row.contents + arraysize(row.contents) &&
                                                 *name != nullptr;
         ++name) {
      if (const HtmlTagType* content = Find(*name)) tag->legal_content->insert(content);
    }
  }
  const HtmlAttributes* attributes = HtmlAttributes::Get();
  for (const BooleanAttrRow& row : legal_boolean_attr_info) {
    HtmlTagType* tag = Find(row.tag);
    if (tag == nullptr) continue;
    for (const char* attr : row.attributes) {
      if (attr == nullptr) break;
      const int value = attributes->HtmlAttributeEnum(attr);
      if (value != 0) tag->boolean_attributes->insert(value);
    }
  }
  for (size_t i = 0; i < arraysize(segment_info); ++i) {
    CHECK(name_map->find(segment_info[i].name) != name_map->end());
    HtmlTagType* tag = (*name_map)[segment_info[i].name];
    CHECK(tag->segment_separation == 0);
    tag->segment_separation = segment_info[i].separation;
    tag->flags |= segment_info[i].flag;
  }
}

const HtmlTagType* HtmlTagType::GetByCanonicalName(const std::string& name) {
  CHECK(name_map);
  auto it = name_map->find(name);
  return it == name_map->end() ? nullptr : it->second;
}

const HtmlTagType* HtmlTagType::GetByName(StringPiece name) {
  if (name.empty()) return nullptr;
  if (name.ends_with("/")) name.remove_suffix(1);
  std::string lower = name.as_string();
  for (char& c : lower) c = static_cast<char>(ascii_tolower(static_cast<unsigned char>(c)));
  return GetByCanonicalName(lower);
}

const HtmlTagType* HtmlTagType::GetByName(const char* name, int len) {
  if (name == nullptr || len <= 0) return nullptr;
  return GetByName(StringPiece(name, static_cast<size_t>(len)));
}

const HtmlTagType* HtmlTagType::GetById(int number) {
  if (number <= 0) return nullptr;
  return GetByName(HtmlTagNameOrUnknown(number));
}

class HtmlTagTypeIteratorImpl {
 public:
  NameMap::const_iterator it;
};

HtmlTagTypeIterator::HtmlTagTypeIterator() : impl_(new HtmlTagTypeIteratorImpl) {
  CHECK(name_map);
  impl_->it = name_map->begin();
}

HtmlTagTypeIterator::~HtmlTagTypeIterator() { delete impl_; }

bool HtmlTagTypeIterator::done() const { return impl_->it == name_map->end(); }

const HtmlTagType* HtmlTagTypeIterator::value() const { return impl_->it->second; }

void HtmlTagTypeIterator::Next() { ++impl_->it; }

REGISTER_MODULE_INITIALIZER(htmltagtype, HtmlTagType::InitHtmlTagType());
