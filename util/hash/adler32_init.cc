// The start-up choice of the Adler-32 routine.
#include "base/tavrel_initializer.h"
#include "util/hash/adler32.h"

REGISTER_MODULE_INITIALIZER(adler32, { FastAdler32Init(); });
