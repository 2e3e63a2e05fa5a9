// The build's version stamps, generated into the build tree by
// tools/gen_build_stamps.sh. Read them through BuildData (base/build_data.h).
#ifndef BASE_BUILD_DATA_STAMPS_H_
#define BASE_BUILD_DATA_STAMPS_H_

extern "C" {
extern const char kVersionStampBuildChangelistStr[];
extern const char kVersionStampClorbSnapshotStr[];
extern const char kVersionStampBuildClientStr[];
extern const char kVersionStampBuildClientMintStatusStr[];
extern const char kVersionStampBuildCompilerStr[];
extern const char kVersionStampBuildDateTimePstStr[];
extern const char kVersionStampBuildDepotPathStr[];
extern const char kVersionStampBuildIdStr[];
extern const char kVersionStampBuildInfoStr[];
extern const char kVersionStampBuildLabelStr[];
extern const char kVersionStampBuildVersionMapStr[];
extern const char kVersionStampBuildTargetStr[];
extern const char kVersionStampBuildTimestampStr[];
extern const char kVersionStampBuildToolStr[];
extern const char kVersionStampRepoBuildTargetStr[];
extern const char kVersionStampRepoVersionInfoStr[];
extern const char kVersionStampVerifiableStr[];
extern const char kVersionStampBuildFdoTypeStr[];
}  // extern "C"

namespace build_data_stamps {
// "Built on <date and time> (<seconds since the epoch>)".
extern const char timestamp_str[];
extern const long long timestamp_as_int;
// Fields of '_' that a packaging step may overwrite in the binary: 32
// characters for the package version, 200 for the unstripped location.
extern char tolm_version_str[];
extern char unstripped_location[];
extern const int changelist_as_int;
extern const int clorb_snapshot_as_int;
// 1 mint, 0 modified, -1 not known.
extern const int client_status;
extern const char client_info[];
extern const int build_debug_mode;
extern const bool coverage_enabled;
}  // namespace build_data_stamps

#endif  // BASE_BUILD_DATA_STAMPS_H_
