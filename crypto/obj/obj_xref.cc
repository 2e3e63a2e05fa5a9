#include <stddef.h>

#include <algorithm>

#include "crypto/obj/obj.h"
#include "crypto/obj/obj_dat.h"

int OBJ_find_sigid_algs(int sign_nid, int* out_digest_nid, int* out_pkey_nid) {
  const nid_triple* end = sigoid_srt + kSigoidSrtLen;
  const nid_triple* found = std::lower_bound(
      sigoid_srt, end, sign_nid, [](const nid_triple& t, int nid) { return t.sign_id < nid; });
  if (found == end || found->sign_id != sign_nid) return 0;
  if (out_digest_nid != nullptr) *out_digest_nid = found->hash_id;
  if (out_pkey_nid != nullptr) *out_pkey_nid = found->pkey_id;
  return 1;
}

int OBJ_find_sigid_by_algs(int* out_sign_nid, int digest_nid, int pkey_nid) {
  // The index leaves out the algorithms without a digest, so a digest NID
  // of 0 never matches.
  const nid_triple* const* end = sigoid_srt_xref + kSigoidSrtXrefLen;
  const nid_triple* const* found =
      std::lower_bound(sigoid_srt_xref, end, 0, [&](const nid_triple* t, int) {
        return t->hash_id < digest_nid || (t->hash_id == digest_nid && t->pkey_id < pkey_nid);
      });
  if (found == end || (*found)->hash_id != digest_nid || (*found)->pkey_id != pkey_nid) return 0;
  if (out_sign_nid != nullptr) *out_sign_nid = (*found)->sign_id;
  return 1;
}
