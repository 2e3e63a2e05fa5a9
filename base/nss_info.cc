#include "base/nss_info.h"

#include "base/commandlineflags.h"
#include "base/nss_info-inl.h"

DEFINE_int32(nsscache_timeout, 2,
             "How long by default to keep entries in the NSS cache (secs). <0 "
             "implies no timeout");

namespace nss_internal {

time_t (*nss_clock)(time_t*) = &time;

}  // namespace nss_internal

const char nss_getpwnam_r_name[] = "getpwnam_r";
const char nss_getgrnam_r_name[] = "getgrnam_r";
const char nss_getpwuid_r_name[] = "getpwuid_r";
const char nss_getgrgid_r_name[] = "getgrgid_r";

template class NSSInfo<passwd, std::string, const char*, &getpwnam_r,
                       nss_getpwnam_r_name>;
template class NSSInfo<group, std::string, const char*, &getgrnam_r,
                       nss_getgrnam_r_name>;
template class NSSInfo<passwd, uint32, uid_t, &getpwuid_r, nss_getpwuid_r_name>;
template class NSSInfo<group, uint32, gid_t, &getgrgid_r, nss_getgrgid_r_name>;
