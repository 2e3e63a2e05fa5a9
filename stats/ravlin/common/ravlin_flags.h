// The command-line flags of the stats context, all defined in
// ravlin_flags.cc so that every component sees the same set whatever it
// links. Readers include this header and read FLAGS_<name>.
//
// Four defaults are computed at load from the host linkage hooks
// (stats/ravlin/util/host_linkage.h); inside the JNI library
// ravlin_tagging_hybrid_threshold is -1 and
// ravlin_blacklist_regexp_for_outgoing_tags is empty.
#ifndef STATS_RAVLIN_COMMON_RAVLIN_FLAGS_H_
#define STATS_RAVLIN_COMMON_RAVLIN_FLAGS_H_

#include "base/commandlineflags_declare.h"

// Start-up.
DECLARE_bool(ravlin_cpu_accounting_enabled);

// Tag store: filters, quotas, CIDs, collection.
DECLARE_bool(ravlin_add_job_id);
DECLARE_string(ravlin_blacklist_regexp_for_cid);
DECLARE_string(ravlin_blacklist_regexp_for_incoming_tags);
DECLARE_string(ravlin_blacklist_regexp_for_outgoing_tags);
DECLARE_string(ravlin_internal_blacklist_regexp_for_outgoing_tag);
DECLARE_int32(ravlin_service_quota_for_incoming_tags);
DECLARE_string(ravlin_per_service_quota_for_incoming_tags);
DECLARE_string(ravlin_internal_per_key_quota_for_incoming_tags);
DECLARE_int32(ravlin_tags_per_delta_before_quota);
DECLARE_string(ravlin_cid_override_user);
DECLARE_string(ravlin_cid_override_isolation_class);
DECLARE_string(ravlin_cid_override_service_class);
DECLARE_bool(ravlin_schedcontext_propagate_outgoing);
DECLARE_int32(ravlin_tagging_hybrid_threshold);
DECLARE_double(ravlin_ranking_generation_period_in_secs);
DECLARE_double(ravlin_id_long_gc_horizon_in_secs);
DECLARE_double(ravlin_id_short_gc_horizon_in_secs);

#endif  // STATS_RAVLIN_COMMON_RAVLIN_FLAGS_H_
