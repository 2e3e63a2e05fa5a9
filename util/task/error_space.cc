#include "util/task/error_space.h"

#include <map>
#include <string>

#include "base/mutex.h"
#include "base/once.h"
#include "util/task/status.h"

namespace util {

namespace {

// Linker-initialised, so spaces built by static initialisers that run
// before this module's own can register.
Mutex registry_lock(base::LINKER_INITIALIZED);
// Created on the first registration, never freed.
std::map<std::string, ErrorSpace*>* error_space_table = nullptr;  // guarded by registry_lock

TavrelOnceType init_once = TAVREL_ONCE_INIT;
const ErrorSpace* generic_space = nullptr;   // set once under init_once
const std::string* empty_string = nullptr;   // set once under init_once

void InitModule() {
  generic_space = new GenericErrorSpace;
  empty_string = new std::string;
}

}  // namespace

ErrorSpace::ErrorSpace(const char* name) : name_(name) {
  MutexLock lock(&registry_lock);
  if (error_space_table == nullptr) {
    error_space_table = new std::map<std::string, ErrorSpace*>;
  }
  (*error_space_table)[name_] = this;
}

ErrorSpace::~ErrorSpace() {
  MutexLock lock(&registry_lock);
  if (error_space_table == nullptr) return;
  auto it = error_space_table->find(name_);
  if (it != error_space_table->end() && it->second == this) {
    error_space_table->erase(it);
  }
}

std::string ErrorSpace::String(int code) const { return std::to_string(code); }

int ErrorSpace::CanonicalCode(const Status&) const { return error::UNKNOWN; }

ErrorSpace* ErrorSpace::Find(const std::string& name) {
  TavrelOnceInit(&init_once, &InitModule);
  ReaderMutexLock lock(&registry_lock);
  if (error_space_table == nullptr) return nullptr;
  auto it = error_space_table->find(name);
  return it == error_space_table->end() ? nullptr : it->second;
}

GenericErrorSpace::GenericErrorSpace() : ErrorSpace("generic") {}

std::string GenericErrorSpace::String(int code) const {
  if (code == 0) return "OK";
  if (error::Code_IsValid(code)) {
    std::string name = error::CodeEnumToString(static_cast<error::Code>(code));
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
  }
  return std::to_string(code);
}

int GenericErrorSpace::CanonicalCode(const Status& status) const {
  if (status.error_space() == Status::canonical_space()) {
    return MapToLocalCode(status.error_code());
  }
  return error::UNKNOWN;
}

error::Code MapToLocalCode(int code) {
  return error::Code_IsValid(code) ? static_cast<error::Code>(code) : error::UNKNOWN;
}

const ErrorSpace* Status::canonical_space() {
  TavrelOnceInit(&init_once, &InitModule);
  return generic_space;
}

const std::string& Status::EmptyString() {
  TavrelOnceInit(&init_once, &InitModule);
  return *empty_string;
}

}  // namespace util
