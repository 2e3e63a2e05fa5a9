#include "net/ipv6/flags/flags.h"

#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/logging.h"

DEFINE_bool(experimental_support_ipv6, false,
            "Enable experimental code that supports IPv6 addresses and connectivity.");
DEFINE_bool(experimental_prefer_ipv6, false, "Force the use of IPv6 wherever possible.");

namespace {

// Accepts every value; preferring IPv6 implies supporting it.
bool ValidatePreferIPv6(const char* /*flag_name*/, bool value) {
  if (value) FLAGS_experimental_support_ipv6 = true;
  return true;
}

const bool prefer_ipv6_validator_registered =
    RegisterFlagValidator(&FLAGS_experimental_prefer_ipv6, &ValidatePreferIPv6);

}  // namespace
