// SimpleTokenizer cuts a byte buffer into word tokens one at a time.
// Tokens are separated by the bytes of a skip list; sections between the
// start and end byte of a delimiter pair (markup tags, say) are removed;
// tokens are lower-cased unless case is preserved. All state lives in
// fixed arrays inside the object; only GetNextToken allocates.
//
//   SimpleTokenizer t;
//   t.SetSkipList(" ,", 2);
//   t.SetDelimiterList("<>", 2);
//   t.Initialize(text, length);
//   while (const char* token = t.NextToken()) ...
//
// Every operation is virtual so that a subclass can change how bytes are
// fetched or tokens formed. One thread at a time per object.
#ifndef STRINGS_SIMPLETOKENIZER_H_
#define STRINGS_SIMPLETOKENIZER_H_

#include "base/integral_types.h"

class SimpleTokenizer {
 public:
  SimpleTokenizer();
  virtual ~SimpleTokenizer();
  SimpleTokenizer(const SimpleTokenizer&) = delete;
  SimpleTokenizer& operator=(const SimpleTokenizer&) = delete;

  // The next token in the object's own buffer (valid until the next call;
  // at most 1000 bytes, a longer word coming back in pieces), or null when
  // the input is used up.
  virtual const char* NextToken();
  // A malloc'ed copy of the next token (release with free), or null.
  virtual char* GetNextToken();
  virtual void PreserveCase(bool preserve);
  // count bytes of (start, end) pairs; count must be even and 0 to 100
  // (fatal otherwise), pairs non-null (CHECKed).
  virtual void SetDelimiterList(const char* delimiters, int count);
  // count skip bytes, 0 to 300 (a warning and no change otherwise);
  // skiplist non-null (CHECKed).
  virtual void SetSkipList(const char* skiplist, int count);
  // Reads and drops up to n tokens.
  virtual void SkipAhead(int n);
  // Moves the cursor to the start of the next token.
  virtual void Skip();

  // The byte source.
  virtual bool CheckState();
  virtual char GetNextChar();
  virtual void DoneScanning();
  // Steps back one byte (the byte under the cursor is read again).
  virtual void UnGetChar(char c);
  virtual bool PreGetCharDoneScanning();

  // The text is not copied and must outlive the reading; the lists and
  // the case flag stay.
  void Initialize(const char* text, int length);
  bool IsSkip(char c) const;
  // The end byte of the pair whose start byte is c, or 0.
  char IsStartDelimiter(char c) const;
  // Reads up to and including end; ends the scan when the input runs out.
  void SkipUntil(char end);

 private:
  static constexpr int kMaxNumDelimiters = 100;
  static constexpr int kMaxNumSkip = 300;
  static constexpr int kMaxTokenLength = 1000;

  bool Same(char a, char b) const;

  char delimiters_[kMaxNumDelimiters + 1];
  int32 num_delimiters_;
  char skiplist_[kMaxNumSkip + 1];
  int32 num_skip_;
  bool preserve_case_;
  char token_[kMaxTokenLength + 1];
  const char* cursor_;
  int32 left_;
  bool has_input_;
};

#endif  // STRINGS_SIMPLETOKENIZER_H_
