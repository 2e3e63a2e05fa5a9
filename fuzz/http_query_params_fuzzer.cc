// Form-encoded text through the request-parameter parser. Whatever the
// bytes, the dictionary written back as a query string and parsed again
// is the same dictionary, and the typed getters never fail on any value.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "webutil/url/httpqueryparams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  webutil_url::HTTPQueryParams params(nullptr, text);
  const std::string escaped = params.GetEscapedQueryString();
  webutil_url::HTTPQueryParams again(nullptr, escaped);
  if (again.GetEscapedQueryString() != escaped) {
    LOG(FATAL) << "\"" << escaped << "\" reads back as \"" << again.GetEscapedQueryString()
               << "\"";
  }
  for (StringPiece key : params.GetKeys()) {
    const std::string name(key.data(), key.size());
    CHECK(params.GetQueryComponent(name.c_str()) != nullptr);
    CHECK(params.GetLastQueryComponent(name.c_str()) != nullptr);
    params.GetIntQueryComponentDefault(name.c_str(), 0);
    params.GetInt64QueryComponentDefault(name.c_str(), 0);
    params.GetBoolQueryComponentDefault(name.c_str(), false);
    params.GetDoubleQueryComponentDefault(name.c_str(), 0);
  }
  return 0;
}
