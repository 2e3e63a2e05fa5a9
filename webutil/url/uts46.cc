#include "webutil/url/uts46.h"

#include <unicode/errorcode.h>

#include "base/logging.h"
#include "util/vorl/lazy_static_ptr.h"

namespace webutil_url {
namespace {

class Converter {
 public:
  explicit Converter(uint32_t options) {
    icu::ErrorCode error;
    idna_ = icu::IDNA::createUTS46Instance(options, error);
    if (error.isFailure()) {
      LOG(ERROR) << "Cannot create IDNA instance: " << error.errorName();
      delete idna_;
      idna_ = nullptr;
    }
  }
  const icu::IDNA* idna() const { return idna_; }

 private:
  icu::IDNA* idna_;  // set once by the constructor
};

vorl::LazyStaticPtr<Converter, uint32_t> g_host_names = {UIDNA_CHECK_BIDI};
vorl::LazyStaticPtr<Converter, uint32_t> g_suffix_rules = {UIDNA_NONTRANSITIONAL_TO_ASCII};

}  // namespace

const icu::IDNA* HostNameConverter() { return g_host_names->idna(); }

const icu::IDNA* SuffixRuleConverter() { return g_suffix_rules->idna(); }

}  // namespace webutil_url
