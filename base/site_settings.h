// Deployment settings of the site that runs the system: its domain names,
// the tool-logging daemon, the privileged role accounts and the help pages
// that crash reports point to. One place to change them for another site.
#ifndef BASE_SITE_SETTINGS_H_
#define BASE_SITE_SETTINGS_H_

namespace base {
namespace site {

// Host names of production machines end with this; Hostname() drops it.
inline constexpr char kProductionDomainSuffix[] = ".prod.quarrow.net";

// Only hosts whose names end with this report their start to the tool log.
inline constexpr char kDomainSuffix[] = ".quarrow.net";

// The tool-logging daemon: its abstract socket and its executable.
inline constexpr char kToolLogSockaddrPath[] = "@quarrow-toollogd";
inline constexpr char kToolLogDaemonPath[] = "/usr/sbin/quarrow-toollogd";

// Accounts besides "root" that may change the root directory (five), and
// those that may change the user to any user but "nobody" (two). The first
// is on both lists.
inline constexpr const char* kChrootUsers[] = {
    "qrsvc", "qrbuild", "qrdeploy", "qrsandbox", "qrjail"};
inline constexpr const char* kSetuidUsers[] = {"qrsvc", "qrlaunch"};

// Help pages named by crash reports.
inline constexpr char kCrashHelp[] = "the crash-debugging guide at http://help.quarrow.net/crash";
inline constexpr char kGeneralProtectionHelp[] =
    "the general-protection fault guide at http://help.quarrow.net/gpf";
inline constexpr char kStackOverflowHelp[] =
    " (see the stack-overflow guide at http://help.quarrow.net/stack)";

}  // namespace site
}  // namespace base

#endif  // BASE_SITE_SETTINGS_H_
