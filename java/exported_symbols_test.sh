#!/usr/bin/env bash
# Checks what libquarrow exports: the documented C entry points, and none of
# the C-library or C++ run-time hooks that the library replaces for itself
# (the JVM process keeps its own).
#   exported_symbols_test.sh <libquarrow.so>
set -euo pipefail
library="$1"
exported="$(nm -D --defined-only "$library" | awk '{print $3}')"

status=0
# The restartable per-CPU sequences, their region and the thread's CPU word.
rseq_symbols=(
  percpu_rseq_internal_cpuid rseq_critical_region_start_internal
  rseq_critical_region_end_internal rseq_restart_address_internal
  rseq_fetch_cpu_pic RseqFunction_PerCpuSpinLock RseqFunction_PerCpuCmpxchg64
  RseqFunction_PerCpuCmpxchgCheck64 RseqFunction_PerCpuAtomicIncrement
  RseqFunction_PerCpuSlab_Push RseqFunction_PerCpuSlab_Pop
  RseqFunction_PerCpuReadCycleCounter
)
# The host linkage hooks, which a host program may define itself.
hook_symbols=(
  JavaLauncherLinkage PythonLauncherLinkage RavlinPythonLinkage RavlinGoLinkage
  RavlinJniLinkage
)
for symbol in __vexil__base_CaptureTraceContextChange __vexil__base_CaptureRpcStartOrEnd \
    "${rseq_symbols[@]}" "${hook_symbols[@]}"; do
  if ! grep -qx "$symbol" <<<"$exported"; then
    echo "missing export: $symbol"
    status=1
  fi
done
# The crypto library's C names stay inside: a JVM may load another library
# that defines them.
for symbol in __assert_fail __assert_perror_fail _ZdlPvm _ZdaPvm \
    ERR_get_error ERR_put_error RAND_bytes CRYPTO_gcm128_init TESSEL_ia32cap_P \
    aesni_encrypt gcm_ghash_clmul sha256_block_data_order SHA256_Init MD5 HMAC HKDF \
    BIO_new BIO_read CBS_init CBB_finish BN_new bn_mul_add_words NCONF_load EVP_DecodeBase64 \
    BN_CTX_new BN_mod_exp bn_mul_mont RSAZ_512_mod_exp BN_BLINDING_new ecp_nistz256_point_add; do
  if grep -qx "$symbol" <<<"$exported"; then
    echo "must not be exported: $symbol"
    status=1
  fi
done
# Everything else exported is a JNI native.
others="$(grep -v -e '^Java_' -e '^__vexil__base_' -e '^RseqFunction_' -e '^rseq_' \
  -e '^percpu_rseq_internal_cpuid$' -e '^JavaLauncherLinkage$' -e '^PythonLauncherLinkage$' \
  -e '^RavlinPythonLinkage$' -e '^RavlinGoLinkage$' -e '^RavlinJniLinkage$' \
  <<<"$exported" || true)"
if [[ -n "$others" ]]; then
  echo "unexpected exports:"
  echo "$others"
  status=1
fi
exit $status
