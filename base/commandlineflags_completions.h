// Flag-name completion for shells.
//
// A completion script runs the program with --tab_completion_word set to
// the partly typed word. Help handling calls HandleCommandLineCompletions
// first, which then prints the candidates on stdout and ends the process
// with status 0:
//   - a unique completion: "--" and the completed name, without a newline;
//   - otherwise groups of lines: a perfect match in full, then the flags of
//     the program's own file, of its package, of sub-packages, and the
//     others, each group indented one blank less than the one before, then
//     "~" when everything fit (at most 98 lines unless the word ends in '+').
// Trailing '?' marks widen the search: one to substrings of names, two also
// to defining files, three also to descriptions.
#ifndef BASE_COMMANDLINEFLAGS_COMPLETIONS_H_
#define BASE_COMMANDLINEFLAGS_COMPLETIONS_H_

// Does nothing unless --tab_completion_word is set; then prints the
// completions and exits with status 0 (CommandLineFlagsExitInternal).
void HandleCommandLineCompletions();

#endif  // BASE_COMMANDLINEFLAGS_COMPLETIONS_H_
