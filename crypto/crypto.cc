#include "crypto/crypto.h"

extern "C" {

void CRYPTO_library_init(void) {}

int CRYPTO_malloc_init(void) { return 1; }

void ENGINE_load_builtin_engines(void) {}

int FIPS_mode(void) { return 0; }

const char* TesselLegacy_version(int /*which*/) { return "Tessaline"; }

unsigned long TesselLegacy(void) { return 0x10002000; }

}  // extern "C"
