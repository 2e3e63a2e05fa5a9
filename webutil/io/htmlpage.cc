#include "webutil/io/htmlpage.h"

#include "iobuffer/iobuffer.h"
#include "webutil/io/htmloutput.h"

namespace webutil {

HTMLPage::HTMLPage(const StringPiece& title) : title_(title.data(), title.size()) {}

HTMLPage::~HTMLPage() = default;

void HTMLPage::AddGlobalInfo() {
  IOBuffer buf(8192, 0, 0);
  HTMLOutput::Status::GlobalInfo(&buf);
  body_.Append(buf.ToCord());
}

void HTMLPage::AddBanner(StringPiece text) {
  body_.Append("<p><table bgcolor=");
  body_.Append(HTMLOutput::Status::kBannerColor);
  body_.Append(" width=100%><tr align=center><td><font size=+2>");
  body_.Append(text);
  body_.Append("</font></td></tr></table></p>");
}

void HTMLPage::AddOnload(const StringPiece& script) {
  onload_.Append(script);
  onload_.Append(";");
}

void HTMLPage::AddToEndOfBody(const StringPiece& html) { end_of_body_.Append(html); }

Cord HTMLPage::GetContents() const {
  Cord page(
      "<html>\n<head>\n"
      "<meta HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=UTF-8\">\n");
  page.Append(head_);
  if (!title_.empty()) {
    page.Append("<title>");
    page.Append(title_);
    page.Append("</title>\n");
  }
  page.Append("</head>\n");
  if (onload_.empty()) {
    page.Append("<body>\n");
  } else {
    page.Append("<body onload=\"");
    page.Append(onload_);
    page.Append("\">\n");
  }
  page.Append(body_);
  page.Append(end_of_body_);
  page.Append("</body>\n</html>\n");
  return page;
}

void HTMLPage::AppendContentsTo(IOBuffer* out) const { out->AppendCord(GetContents()); }

void HTMLPage::SetProperty(const std::string& name, const std::string& value) {
  properties_[name] = value;
}

std::string HTMLPage::GetProperty(const std::string& name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? std::string() : it->second;
}

bool HTMLPage::ContainsProperty(const std::string& name) const {
  return properties_.count(name) != 0;
}

}  // namespace webutil
