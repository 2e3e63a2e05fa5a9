// HTMLDispatcher: several components contribute sections to one status
// page without knowing of each other. Each registers an HTMLGenerator for
// a page path and a region; generating the page runs the generators region
// by region (0 first), each list in registration order. The path "*"
// serves pages without registrations of their own; a query in the path
// does not take part in the lookup.
//
// The dispatcher never owns generators; they must outlive their
// registration. HTMLDispatcher has no lock; ThreadSafeHTMLDispatcher holds
// one mutex over each whole operation, so a generator must not register or
// unregister on the dispatcher running it.
#ifndef WEBUTIL_IO_HTMLGENERATOR_H_
#define WEBUTIL_IO_HTMLGENERATOR_H_

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/macros.h"
#include "base/mutex.h"

class IOBuffer;

class HTMLGenerator {
 public:
  virtual ~HTMLGenerator() = default;
  // Appends this generator's section of the page at path (query included).
  virtual void Generate(const char* path, IOBuffer* out) = 0;

  // The status pages' banner, for generators.
  static void OutputBanner(IOBuffer* out, const char* text);
};

class HTMLDispatcher {
 public:
  enum Region { kTop = 0, kUpper = 1, kMiddle = 2, kLower = 3, kBottom = 4 };
  static const int kNumRegions = 5;

  struct PathInfo {
    std::vector<HTMLGenerator*> generators[kNumRegions];
  };

  HTMLDispatcher();
  ~HTMLDispatcher();

  void Register(const char* path, Region region, HTMLGenerator* generator);
  // Removes the first registration of the generator; false when there is none.
  bool Unregister(const char* path, Region region, HTMLGenerator* generator);
  void Generate(const char* path, IOBuffer* out);

 private:
  std::unordered_map<std::string, std::unique_ptr<PathInfo>> paths_;

  DISALLOW_COPY_AND_ASSIGN(HTMLDispatcher);
};

class ThreadSafeHTMLDispatcher {
 public:
  ThreadSafeHTMLDispatcher();
  ~ThreadSafeHTMLDispatcher();

  void Register(const char* path, HTMLDispatcher::Region region, HTMLGenerator* generator);
  bool Unregister(const char* path, HTMLDispatcher::Region region, HTMLGenerator* generator);
  void Generate(const char* path, IOBuffer* out);

 private:
  Mutex mu_;
  HTMLDispatcher dispatcher_;  // guarded by mu_

  DISALLOW_COPY_AND_ASSIGN(ThreadSafeHTMLDispatcher);
};

#endif  // WEBUTIL_IO_HTMLGENERATOR_H_
