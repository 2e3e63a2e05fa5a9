#include "base/build_data.h"

#include <string.h>

#include "base/build_data_stamps.h"

namespace {

// The eighteen stamps, in the order of their table; BuildInfo is entry 8.
const char* const* GetStringTable() {
  static const char* const kVersionStamps[] = {
      kVersionStampBuildChangelistStr, kVersionStampClorbSnapshotStr,
      kVersionStampBuildClientStr,     kVersionStampBuildClientMintStatusStr,
      kVersionStampBuildCompilerStr,   kVersionStampBuildDateTimePstStr,
      kVersionStampBuildDepotPathStr,  kVersionStampBuildIdStr,
      kVersionStampBuildInfoStr,       kVersionStampBuildLabelStr,
      kVersionStampBuildVersionMapStr, kVersionStampBuildTargetStr,
      kVersionStampBuildTimestampStr,  kVersionStampBuildToolStr,
      kVersionStampRepoBuildTargetStr, kVersionStampRepoVersionInfoStr,
      kVersionStampVerifiableStr,      kVersionStampBuildFdoTypeStr,
  };
  static_assert(sizeof kVersionStamps / sizeof kVersionStamps[0] == 18);
  return kVersionStamps;
}

const int kBuildHostSize = 100;
char build_host_str[kBuildHostSize];

const char* NullIfEmpty(const char* s) { return s[0] == '\0' ? nullptr : s; }

}  // namespace

namespace build_data_internal {

const char* BuildHostOf(const char* build_info, char* buffer) {
  const char* at = strchr(build_info, '@');
  const char* colon = strchr(build_info, ':');
  if (at == nullptr || colon == nullptr) return "";
  if (colon < at + 1) return nullptr;
  const size_t length = colon - (at + 1);
  if (length >= static_cast<size_t>(kBuildHostSize)) return nullptr;
  memcpy(buffer, at + 1, length);
  buffer[length] = '\0';
  return buffer;
}

const char* BuildDirOf(const char* build_info) {
  const char* colon = strchr(build_info, ':');
  return colon != nullptr ? colon + 1 : "";
}

}  // namespace build_data_internal

const char* BuildData::BuildInfo() { return GetStringTable()[8]; }
const char* BuildData::BuildTool() { return kVersionStampBuildToolStr; }
const char* BuildData::BuildId() { return kVersionStampBuildIdStr; }
const char* BuildData::BuildDir() {
  return build_data_internal::BuildDirOf(BuildInfo());
}
const char* BuildData::BuildHost() {
  return build_data_internal::BuildHostOf(BuildInfo(), build_host_str);
}
const char* BuildData::BuildTarget() { return kVersionStampRepoBuildTargetStr; }
const char* BuildData::TargetName() { return kVersionStampBuildTargetStr; }
const char* BuildData::BuildLabel() {
  return NullIfEmpty(kVersionStampBuildLabelStr);
}
const char* BuildData::BuildClient() {
  return NullIfEmpty(kVersionStampBuildClientStr);
}
const char* BuildData::Timestamp() { return build_data_stamps::timestamp_str; }
long long BuildData::TimestampAsInt() {
  return build_data_stamps::timestamp_as_int;
}
const char* BuildData::TolmVersion() {
  return build_data_stamps::tolm_version_str;
}
const char* BuildData::TolmVersionIfSet() {
  const char* v = build_data_stamps::tolm_version_str;
  return v[0] == '_' ? nullptr : v;
}
const char* BuildData::UnstrippedLocation() {
  const char* v = build_data_stamps::unstripped_location;
  return v[0] == '_' ? nullptr : v;
}
const char* BuildData::Changelist() { return kVersionStampBuildChangelistStr; }
int BuildData::ChangelistAsInt() {
  return build_data_stamps::changelist_as_int;
}
const char* BuildData::ClorbSnapshot() { return kVersionStampClorbSnapshotStr; }
int BuildData::ClorbSnapshotAsInt() {
  return build_data_stamps::clorb_snapshot_as_int;
}
const char* BuildData::VersionMap() { return kVersionStampBuildVersionMapStr; }

int BuildData::ClientStatus() {
  const int status = build_data_stamps::client_status;
  return status == 0 || status == 1 ? status : 2;
}

const char* BuildData::ClientStatusAsString() {
  switch (ClientStatus()) {
    case 0:
      return "modified";
    case 1:
      return "mint";
    default:
      return "unknown";
  }
}

const char* BuildData::BuildDepotPath() {
  return kVersionStampBuildDepotPathStr;
}
const char* BuildData::ClientInfo() {
  return NullIfEmpty(build_data_stamps::client_info);
}
const char* BuildData::VersionInfo() { return kVersionStampRepoVersionInfoStr; }
const char* BuildData::TargetPlatform() {
  return kVersionStampBuildCompilerStr;
}
bool BuildData::IsCoverageEnabled() {
  return build_data_stamps::coverage_enabled;
}
bool BuildData::IsVerifiable() {
  return strcmp(kVersionStampVerifiableStr, "1") == 0;
}
const char* BuildData::FdoType() { return kVersionStampBuildFdoTypeStr; }
int BuildData::BuildDebugMode() { return build_data_stamps::build_debug_mode; }
