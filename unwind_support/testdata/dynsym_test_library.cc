// A library whose dynamic symbols the object-table test looks up.
extern "C" __attribute__((visibility("default"))) int dynsym_test_function() { return 42; }
extern "C" __attribute__((visibility("default"))) int dynsym_test_other() { return 7; }
