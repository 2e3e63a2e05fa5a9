// Where the status pages' links to pages outside this process point: the
// cluster master, the tasks' own pages, source search, build-target
// documentation, the release tool and the trace viewer. These are
// deployment settings, kept together here.
#ifndef WEBUTIL_IO_STATUS_LINKS_H_
#define WEBUTIL_IO_STATUS_LINKS_H_

namespace webutil {
namespace status_links {

// The cluster master of a cell: kClusterMasterPrefix + cell + kClusterMasterSuffix.
inline constexpr char kClusterMasterPrefix[] = "http://";
inline constexpr char kClusterMasterSuffix[] = ".vosk-master.tavrel.net/";
// A task's own page: http://<task>.<job>.<user>.<cell> + kTaskDomain.
inline constexpr char kTaskDomain[] = ".vosk.tavrel.net/";
// Source search, queried with the URL-escaped build target.
inline constexpr char kCodeSearch[] = "http://code.tavrel.net/search?q=";
// Documentation of a build target: + target without its first "/" + "@" + change.
inline constexpr char kBuildTargetDocs[] = "http://builddocs.tavrel.net/";
// The release tool's page of a build label, and the build-client name
// prefixes of its builds.
inline constexpr char kReleaseLabelPage[] = "http://release.tavrel.net/label?l=";
inline constexpr const char* kReleaseClientPrefixes[] = {"release-", "relbuild-"};
// The trace viewer, queried with host (and for a task, cell, user, job, task).
inline constexpr char kTraceViewer[] = "http://traces.tavrel.net/query";

}  // namespace status_links
}  // namespace webutil

#endif  // WEBUTIL_IO_STATUS_LINKS_H_
