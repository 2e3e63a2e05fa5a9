// Deployment settings of the site that runs the system: its domain names,
// the tool-logging daemon, the privileged role accounts, the help pages
// that crash reports point to and the outside pages that status pages link
// to. One place to change them for another site.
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

// Outside pages the status pages link to. The cluster master of a cell is
// kClusterMasterPrefix + cell + kClusterMasterSuffix; a task's own page is
// http://<task>.<job>.<user>.<cell> + kTaskDomain.
inline constexpr char kClusterMasterPrefix[] = "http://";
inline constexpr char kClusterMasterSuffix[] = ".vosk-master.quarrow.net/";
inline constexpr char kTaskDomain[] = ".vosk.quarrow.net/";
// Source search, queried with the URL-escaped build target.
inline constexpr char kCodeSearch[] = "http://code.quarrow.net/search?q=";
// Documentation of a build target: + target without its first "/" + "@" + change.
inline constexpr char kBuildTargetDocs[] = "http://builddocs.quarrow.net/";
// The release tool's page of a build label, and the build-client name
// prefixes of its builds.
inline constexpr char kReleaseLabelPage[] = "http://release.quarrow.net/label?l=";
inline constexpr const char* kReleaseClientPrefixes[] = {"release-", "relbuild-"};
// The trace viewer, queried with host (and for a task, cell, user, job, task).
inline constexpr char kTraceViewer[] = "http://traces.quarrow.net/query";

}  // namespace site
}  // namespace base

#endif  // BASE_SITE_SETTINGS_H_
