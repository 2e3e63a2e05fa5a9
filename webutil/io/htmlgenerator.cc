#include "webutil/io/htmlgenerator.h"

#include <string.h>

#include <algorithm>

#include "iobuffer/iobuffer.h"
#include "webutil/io/htmloutput.h"

void HTMLGenerator::OutputBanner(IOBuffer* out, const char* text) {
  HTMLOutput::Status::Banner(out, text);
}

HTMLDispatcher::HTMLDispatcher() = default;
HTMLDispatcher::~HTMLDispatcher() = default;

void HTMLDispatcher::Register(const char* path, Region region, HTMLGenerator* generator) {
  std::unique_ptr<PathInfo>& info = paths_[path];
  if (info == nullptr) info = std::make_unique<PathInfo>();
  info->generators[region].push_back(generator);
}

bool HTMLDispatcher::Unregister(const char* path, Region region, HTMLGenerator* generator) {
  auto it = paths_.find(path);
  if (it == paths_.end()) return false;
  std::vector<HTMLGenerator*>& list = it->second->generators[region];
  auto found = std::find(list.begin(), list.end(), generator);
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

void HTMLDispatcher::Generate(const char* path, IOBuffer* out) {
  const char* query = strchr(path, '?');
  const std::string key = query != nullptr ? std::string(path, query - path) : std::string(path);
  auto it = paths_.find(key);
  if (it == paths_.end()) it = paths_.find("*");
  if (it == paths_.end()) return;
  for (int region = 0; region < kNumRegions; ++region) {
    for (HTMLGenerator* generator : it->second->generators[region]) {
      generator->Generate(path, out);
    }
  }
}

ThreadSafeHTMLDispatcher::ThreadSafeHTMLDispatcher() = default;
ThreadSafeHTMLDispatcher::~ThreadSafeHTMLDispatcher() = default;

void ThreadSafeHTMLDispatcher::Register(const char* path, HTMLDispatcher::Region region,
                                        HTMLGenerator* generator) {
  MutexLock lock(&mu_);
  dispatcher_.Register(path, region, generator);
}

bool ThreadSafeHTMLDispatcher::Unregister(const char* path, HTMLDispatcher::Region region,
                                          HTMLGenerator* generator) {
  MutexLock lock(&mu_);
  return dispatcher_.Unregister(path, region, generator);
}

void ThreadSafeHTMLDispatcher::Generate(const char* path, IOBuffer* out) {
  MutexLock lock(&mu_);
  dispatcher_.Generate(path, out);
}
