// Library-level entry points kept for callers written against the classic
// interface: initialisation that has already happened (the capability
// vector is filled when the library loads, the error texts are built in),
// and the version and mode queries. All are stateless and thread-safe.
#ifndef CRYPTO_CRYPTO_H_
#define CRYPTO_CRYPTO_H_

extern "C" {

// Does nothing: the library initialised itself when it was loaded.
void CRYPTO_library_init(void);
// Does nothing; returns 1.
int CRYPTO_malloc_init(void);
// Does nothing: there are no loadable engines.
void ENGINE_load_builtin_engines(void);
// 0: the library has no FIPS mode.
int FIPS_mode(void);
// "Tessaline", whatever which asks for.
const char* TesselLegacy_version(int which);
// The version number of the interface level presented, 0x10002000.
unsigned long TesselLegacy(void);

}  // extern "C"

#endif  // CRYPTO_CRYPTO_H_
