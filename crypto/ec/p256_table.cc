#include "crypto/ec/p256_table.h"

extern "C" {

#include "crypto/ec/p256_table.inc"

}  // extern "C"
