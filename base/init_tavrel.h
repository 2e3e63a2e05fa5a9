// Process start-up.
//
// Start-up parses the command-line flags once; code that behaves
// differently before that (logging writes to stderr only, for instance)
// asks FlagsParsed. Thread-safe.
#ifndef BASE_INIT_TAVREL_H_
#define BASE_INIT_TAVREL_H_

// True once start-up has parsed the flags.
bool FlagsParsed();

#endif  // BASE_INIT_TAVREL_H_
