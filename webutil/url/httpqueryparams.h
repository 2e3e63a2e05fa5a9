// webutil_url::HTTPQueryParams: the parameters of an HTTP request, from the
// URL's query and, for a form POST (x-www-form-urlencoded, at most
// kMaxQueryParamSize bytes), from the body, as a dictionary from name to
// values. Handlers read them as text, integers, booleans or floating-point
// numbers with defaults; numbers are read in the C locale. An optional
// validator decides which pairs are taken.
//
//   webutil_url::HTTPQueryParams params(request);
//   int limit = params.GetIntQueryComponentDefault("limit", 100);
//
// The object owns copies of all names and values; views handed out stay
// valid until the dictionary changes. One thread at a time.
#ifndef WEBUTIL_URL_HTTPQUERYPARAMS_H_
#define WEBUTIL_URL_HTTPQUERYPARAMS_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "strings/stringpiece.h"

class HTTPServerRequest;
class URL;

namespace webutil_url {

class HTTPQueryParams {
 public:
  typedef std::function<bool(const char* name, const char* value)> Validator;
  typedef std::vector<std::pair<const char*, const char*>> PairVector;

  static const int32_t kMaxQueryParamSize = 5000000;

  HTTPQueryParams();
  explicit HTTPQueryParams(const HTTPServerRequest* request);
  HTTPQueryParams(const URL* url, const std::string& query);
  ~HTTPQueryParams();
  HTTPQueryParams(const HTTPQueryParams& other);
  HTTPQueryParams& operator=(const HTTPQueryParams& other);

  // Refill the object (the validator stays). A null request or url adds
  // nothing from it; query is parsed as a form body.
  void InitFromRequest(const HTTPServerRequest* request);
  void InitFromUrl(const URL* url, const std::string& query);

  void SetValidator(Validator validator) { validator_ = std::move(validator); }
  bool IsValidParam(const char* name, const char* value) const;
  void AddToDictionary(const PairVector* pairs);
  // Replaces the first value of the name, or adds it.
  void SetQueryComponent(const char* name, const char* value);

  bool is_form_post() const { return is_form_post_; }

  // Index n (a negative n counts as 0); null when the name has no value n.
  const char* GetNthQueryComponent(const char* name, int n) const;
  const char* GetQueryComponent(const char* name) const;
  const char* GetLastQueryComponent(const char* name) const;
  const char* GetQueryComponentDefault(const char* name, const char* default_value) const;
  // The number getters return the default for a missing or empty value
  // and for a value with anything after the number.
  int GetIntQueryComponentDefault(const char* name, int default_value) const;
  long long GetInt64QueryComponentDefault(const char* name, long long default_value) const;
  // "on", "yes", "true", leading "1"/"y" are true; "no", "false", leading
  // "0"/"n" false; anything else gives the default.
  bool GetBoolQueryComponentDefault(const char* name, bool default_value) const;
  float GetFloatQueryComponentDefault(const char* name, float default_value) const;
  double GetDoubleQueryComponentDefault(const char* name, double default_value) const;

  // The dictionary as a query string: names in order, values as added.
  std::string GetEscapedQueryString() const;
  std::vector<StringPiece> GetKeys();

 private:
  void CommonInit();
  // Splits form-encoded text ("&" between pairs, "+" for a space, percent
  // escapes) and adds its pairs.
  void AddFormText(const std::string& text);

  bool is_form_post_ = false;
  std::map<std::string, std::vector<std::string>> params_;
  Validator validator_;
};

}  // namespace webutil_url

#endif  // WEBUTIL_URL_HTTPQUERYPARAMS_H_
