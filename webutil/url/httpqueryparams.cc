#include "webutil/url/httpqueryparams.h"

#include <errno.h>
#include <stdlib.h>

#include <memory>

#include "base/c_locale.h"
#include "base/logging.h"
#include "base/rate_limited_logging.h"
#include "base/vlog_is_on.h"
#include "iobuffer/iobuffer.h"
#include "net/http/httpserverrequest.h"
#include "strings/case.h"
#include "strings/numbers.h"
#include "webutil/http/httpheaders.h"
#include "webutil/url/url.h"

namespace webutil_url {

HTTPQueryParams::HTTPQueryParams() = default;

HTTPQueryParams::HTTPQueryParams(const HTTPServerRequest* request) { InitFromRequest(request); }

HTTPQueryParams::HTTPQueryParams(const URL* url, const std::string& query) {
  InitFromUrl(url, query);
}

HTTPQueryParams::~HTTPQueryParams() = default;

HTTPQueryParams::HTTPQueryParams(const HTTPQueryParams& other) = default;

HTTPQueryParams& HTTPQueryParams::operator=(const HTTPQueryParams& other) {
  if (this != &other) {
    is_form_post_ = other.is_form_post_;
    params_ = other.params_;
    validator_ = other.validator_;
  }
  return *this;
}

void HTTPQueryParams::CommonInit() {
  is_form_post_ = false;
  params_.clear();
}

void HTTPQueryParams::AddFormText(const std::string& text) {
  std::unique_ptr<char[]> buf(new char[text.size() + 1]);
  URL::QueryComponentVector pairs;
  URL::QueryComponents(buf.get(), static_cast<int>(text.size() + 1), text.c_str(), &pairs, '&',
                       '=', true, true);
  AddToDictionary(&pairs);
}

void HTTPQueryParams::InitFromRequest(const HTTPServerRequest* request) {
  CommonInit();
  if (request == nullptr) return;
  URL url;
  request->uri(&url);
  AddToDictionary(url.QueryComponents());
  const HTTPHeaders* headers = request->input_headers();
  if (headers == nullptr || headers->protocol() != HTTPHeaders::PROTO_POST) {
    VLOG(1) << " Non post request " << request->uri_as_str();
    return;
  }
  const char* content_type = headers->GetHeader(HTTPHeaders::CONTENT_TYPE);
  if (content_type == nullptr) {
    VLOG(1) << "No content type";
    return;
  }
  if (strings::ToLower(content_type).find("x-www-form-urlencoded") == std::string::npos) {
    VLOG(1) << "Post request but not x-www-form-urlencoded";
    return;
  }
  is_form_post_ = true;
  if (request->input_length() > kMaxQueryParamSize) {
    LOG(WARNING) << "Post request has size > " << kMaxQueryParamSize << " ignoring ";
    return;
  }
  // The body stays in the request: the accessor is the request's own.
  std::string body = const_cast<HTTPServerRequest*>(request)->input()->ToString();
  AddFormText(body);
  VLOG(1) << " HTTPQueryParams initialized as " << GetEscapedQueryString();
}

void HTTPQueryParams::InitFromUrl(const URL* url, const std::string& query) {
  CommonInit();
  if (url != nullptr) {
    URL copy(*url);
    AddToDictionary(copy.QueryComponents());
  }
  AddFormText(query);
  VLOG(1) << " HTTPQueryParams initialized as " << GetEscapedQueryString();
}

bool HTTPQueryParams::IsValidParam(const char* name, const char* value) const {
  if (name == nullptr || value == nullptr) return false;
  return !validator_ || validator_(name, value);
}

void HTTPQueryParams::AddToDictionary(const PairVector* pairs) {
  if (pairs == nullptr) return;
  for (const auto& [name, value] : *pairs) {
    if (IsValidParam(name, value)) params_[name].push_back(value);
  }
}

void HTTPQueryParams::SetQueryComponent(const char* name, const char* value) {
  if (!IsValidParam(name, value)) return;
  std::vector<std::string>& values = params_[name];
  if (values.empty()) {
    values.push_back(value);
  } else {
    values[0] = value;
  }
}

const char* HTTPQueryParams::GetNthQueryComponent(const char* name, int n) const {
  if (n < 0) n = 0;
  auto it = params_.find(name);
  if (it == params_.end() || static_cast<size_t>(n) >= it->second.size()) return nullptr;
  return it->second[n].c_str();
}

const char* HTTPQueryParams::GetQueryComponent(const char* name) const {
  return GetNthQueryComponent(name, 0);
}

const char* HTTPQueryParams::GetLastQueryComponent(const char* name) const {
  auto it = params_.find(name);
  if (it == params_.end() || it->second.empty()) return nullptr;
  return it->second.back().c_str();
}

const char* HTTPQueryParams::GetQueryComponentDefault(const char* name,
                                                      const char* default_value) const {
  const char* v = GetQueryComponent(name);
  return v != nullptr ? v : default_value;
}

int HTTPQueryParams::GetIntQueryComponentDefault(const char* name, int default_value) const {
  const char* v = GetQueryComponent(name);
  if (v == nullptr || *v == '\0') return default_value;
  const int saved = errno;
  errno = 0;
  char* end;
  const int32 value = strto32(v, &end, 10);
  if (errno == ERANGE) {
    LOG_EVERY_N(WARNING, 1000) << "Returning modified value for query " << "parameter " << name
                               << " with " << "large value " << value << ".  "
                               << "Use GetInt64QueryComponentDefault() to "
                               << "preserve larger values.";
  }
  errno = saved;
  if (end == v || *end != '\0') return default_value;
  return value;
}

long long HTTPQueryParams::GetInt64QueryComponentDefault(const char* name,
                                                         long long default_value) const {
  const char* v = GetQueryComponent(name);
  if (v == nullptr || *v == '\0') return default_value;
  char* end;
  const int64 value = strto64(v, &end, 10);
  if (end == v || *end != '\0') return default_value;
  return value;
}

bool HTTPQueryParams::GetBoolQueryComponentDefault(const char* name, bool default_value) const {
  const char* v = GetQueryComponent(name);
  if (v == nullptr || *v == '\0') return default_value;
  if (strcmp(v, "on") == 0) return true;
  return ParseLeadingBoolValue(v, default_value);
}

float HTTPQueryParams::GetFloatQueryComponentDefault(const char* name,
                                                     float default_value) const {
  const char* v = GetQueryComponent(name);
  if (v == nullptr || *v == '\0') return default_value;
  char* end;
  const double value = strtod_l(v, &end, base::CLocale());
  if (end == v || *end != '\0') return default_value;
  return static_cast<float>(value);
}

double HTTPQueryParams::GetDoubleQueryComponentDefault(const char* name,
                                                       double default_value) const {
  const char* v = GetQueryComponent(name);
  if (v == nullptr || *v == '\0') return default_value;
  char* end;
  const long double value = strtold_l(v, &end, base::CLocale());
  if (end == v || *end != '\0') return default_value;
  return static_cast<double>(value);
}

std::string HTTPQueryParams::GetEscapedQueryString() const {
  std::string out;
  auto escape = [](const std::string& s) {
    const int limit = static_cast<int>(3 * s.size());
    std::string e = URL::EscapeOrDefault(s, "", limit);
    if (e.empty() && !s.empty()) {
      LOG(WARNING) << "String escaping failed " << s << " max size " << limit;
    }
    return e;
  };
  for (const auto& [name, values] : params_) {
    const std::string escaped_name = escape(name);
    for (const std::string& value : values) {
      out += out.empty() ? "" : "&";
      out += escaped_name;
      out += "=";
      out += escape(value);
    }
  }
  return out;
}

std::vector<StringPiece> HTTPQueryParams::GetKeys() {
  std::vector<StringPiece> keys;
  keys.reserve(params_.size());
  for (const auto& entry : params_) keys.emplace_back(entry.first);
  return keys;
}

}  // namespace webutil_url
