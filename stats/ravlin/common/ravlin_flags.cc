#include "stats/ravlin/common/ravlin_flags.h"

#include "base/commandlineflags.h"
#include "stats/ravlin/util/host_linkage.h"

// ---- Start-up.

DEFINE_bool(ravlin_cpu_accounting_enabled,
            !(JavaLauncherLinkage() || RavlinPythonLinkage()) && !RavlinGoLinkage(),
            "Account the CPU time of the process to Ravlin handles (only with automatic "
            "stats).");

// ---- Tag store.

DEFINE_bool(ravlin_add_job_id, false,
            "Add a job-id tag to all handles, propagated down the call path; when false, "
            "incoming job-id tags are discarded.");

DEFINE_string(ravlin_blacklist_regexp_for_cid, "cid:vastabroot.*|cid:DEFAULT.*",
              "CID tag values to drop, as cid:prefix.* items separated by '|'.");

DEFINE_string(ravlin_blacklist_regexp_for_incoming_tags, "",
              "Deprecated: keys of incoming tags to drop, as key:.* or prefix.*:.* items "
              "separated by '|'.");

DEFINE_string(ravlin_blacklist_regexp_for_outgoing_tags,
              RavlinJniLinkage() ? "" : "UlvoClient.*:.*",
              "Keys of tags not sent on outgoing RPCs, as key:.* or prefix.*:.* items "
              "separated by '|'.");

DEFINE_string(ravlin_internal_blacklist_regexp_for_outgoing_tag,
              "ClientLibrary:.*|IncomingMethod:.*|prask:.*|schedc:.*",
              "Further groups of tags not sent on outgoing RPCs; taken when the outgoing "
              "blacklist is validated.");

DEFINE_int32(ravlin_service_quota_for_incoming_tags, 20,
             "Distinct values allowed per incoming tag key in one stats epoch; -1 means "
             "no quota.");

DEFINE_string(ravlin_per_service_quota_for_incoming_tags, "",
              "Per-key quotas overriding the default one, as comma-separated key:quota "
              "pairs; -1 means unlimited.");

// The keys are the deploying organisation's; these are neutral placeholders
// (see stats/ravlin/README.md).
DEFINE_string(ravlin_internal_per_key_quota_for_incoming_tags,
              "deployment_key01:50,deployment_key02:50,deployment_key03:50,"
              "deployment_key04:50,deployment_key05:75,deployment_key06:75,"
              "deployment_key07:75,deployment_key08:100,deployment_key09:100,"
              "deployment_key10:100,deployment_key11:100,deployment_key12:100,"
              "deployment_key13:125,deployment_key14:125,deployment_key15:150,"
              "deployment_key16:150,deployment_key17:200,deployment_key18:200,"
              "deployment_key19:200",
              "Further per-key quotas, as comma-separated key:quota pairs; overridden by "
              "the per-service quotas.");

DEFINE_int32(ravlin_tags_per_delta_before_quota, 0,
             "Quotas are enforced only once more than this many tag lists have been "
             "considered in a stats epoch.");

DEFINE_string(ravlin_cid_override_user, "",
              "CID user forced on outgoing RPCs; empty means no override. Taken at "
              "initialisation.");

DEFINE_string(ravlin_cid_override_isolation_class, "",
              "CID isolation class forced on outgoing RPCs; empty means no override. Taken "
              "at initialisation.");

DEFINE_string(ravlin_cid_override_service_class, "",
              "CID service class forced on outgoing RPCs; empty means no override. Taken "
              "at initialisation.");

DEFINE_bool(ravlin_schedcontext_propagate_outgoing, false,
            "If true, enable SchedContext outgoing tag propagation rules. If false, any "
            "SchedContext tags on the current ravlin handle are dropped from the ravlin "
            "handle tags for outgoing RPCs.");

DEFINE_int32(ravlin_tagging_hybrid_threshold,
             RavlinJniLinkage() || RavlinPythonLinkage() || RavlinGoLinkage() ? -1 : 50000,
             "If >= 0, once there are threshold RPC tags, start GCing tags at RPC "
             "completion ");

DEFINE_double(ravlin_ranking_generation_period_in_secs, 1.0,
              "Seconds between advances of the tag store's coarse touch clock. Taken at "
              "initialisation.");

DEFINE_double(ravlin_id_long_gc_horizon_in_secs, 60.0,
              "Idle seconds after which a tag-store id is collected while slots are "
              "plentiful.");

DEFINE_double(ravlin_id_short_gc_horizon_in_secs, 12.0,
              "Idle seconds after which a tag-store id is collected while slots are "
              "scarce.");
