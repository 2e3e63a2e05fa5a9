// The process's UTS #46 converters for host names, made on first use and
// kept for the life of the process. Host names are converted with the bidi
// check; public-suffix rules take the nontransitional mapping, as browsers
// resolve names today. An ICU converter may be shared by any number of
// threads.
#ifndef WEBUTIL_URL_UTS46_H_
#define WEBUTIL_URL_UTS46_H_

#include <stdint.h>

#include <unicode/idna.h>

namespace webutil_url {

// The converter for host names and the one for public-suffix rules, or
// null when ICU could not create it (logged at ERROR once).
const icu::IDNA* HostNameConverter();
const icu::IDNA* SuffixRuleConverter();

}  // namespace webutil_url

#endif  // WEBUTIL_URL_UTS46_H_
