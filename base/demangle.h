// The signal-safe demangler: turns a C++ symbol name mangled by the
// Itanium C++ ABI rules into a short readable form for stack traces and
// crash reports.
//
//   char name[256];
//   if (Demangle("_ZN3FooC1Ev", name, sizeof name)) ...  // "Foo::Foo()"
//
// The form is abridged: function parameters print as "()", template
// arguments as "<>", template parameters and numbered substitutions as
// "?"; qualifiers, pointers, references and return types are left out.
//
// Async-signal-safe and reentrant: it allocates nothing, takes no lock,
// keeps no state outside the caller's stack and buffer, and bounds its
// recursion and its backtracking, so hostile input fails instead of
// exhausting a signal stack.
#ifndef BASE_DEMANGLE_H_
#define BASE_DEMANGLE_H_

// Demangles mangled (NUL-terminated) into out, a buffer of out_size bytes.
// True only when the whole input is a mangled name this demangler accepts
// and the result with its NUL fits; on false out holds nothing usable.
bool Demangle(const char* mangled, char* out, int out_size);

#endif  // BASE_DEMANGLE_H_
