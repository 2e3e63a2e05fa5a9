#include "util/random/secure_random_threadsafe_wrapper.h"

#include "base/logging.h"

SecureRandomThreadsafeWrapper::~SecureRandomThreadsafeWrapper() {
  MutexLock lock(&mu_);
  CHECK(rng_ != static_cast<SecureRandom *>(0));
  if (owned_) delete rng_;
  rng_ = nullptr;
  owned_ = false;
}

SecureRandomThreadsafeWrapper* SecureRandomThreadsafeWrapper::Clone() const {
  MutexLock lock(&mu_);
  CHECK(rng_ != static_cast<SecureRandom *>(0));
  SecureRandom* clone = rng_->Clone();
  if (clone == nullptr) return nullptr;
  return new SecureRandomThreadsafeWrapper(clone, true);
}

uint8 SecureRandomThreadsafeWrapper::Rand8() {
  MutexLock lock(&mu_);
  CHECK(rng_ != static_cast<SecureRandom *>(0));
  return rng_->Rand8();
}

uint16 SecureRandomThreadsafeWrapper::Rand16() {
  MutexLock lock(&mu_);
  CHECK(rng_ != static_cast<SecureRandom *>(0));
  return rng_->Rand16();
}

uint32 SecureRandomThreadsafeWrapper::Rand32() {
  MutexLock lock(&mu_);
  CHECK(rng_ != static_cast<SecureRandom *>(0));
  return rng_->Rand32();
}

uint64 SecureRandomThreadsafeWrapper::Rand64() {
  MutexLock lock(&mu_);
  CHECK(rng_ != static_cast<SecureRandom *>(0));
  return rng_->Rand64();
}

std::string SecureRandomThreadsafeWrapper::RandString(int desired_len) {
  CHECK(desired_len >= 0);
  MutexLock lock(&mu_);
  CHECK(rng_ != static_cast<SecureRandom *>(0));
  std::string result(desired_len, '\0');
  for (int i = 0; i < desired_len; ++i) {
    result[i] = static_cast<char>(rng_->Rand8());
  }
  return result;
}

const SecureRandom::Traits* SecureRandomThreadsafeWrapper::GetTraits() const {
  MutexLock lock(&mu_);
  CHECK(rng_ != static_cast<SecureRandom *>(0));
  return rng_->GetTraits();
}

void SecureRandomThreadsafeWrapper::SeedGenerator(const uint8* seed, int len) {
  MutexLock lock(&mu_);
  CHECK(rng_ != static_cast<SecureRandom *>(0));
  rng_->SeedGenerator(seed, len);
}

void SecureRandomThreadsafeWrapper::GetState(uint8* out) const {
  MutexLock lock(&mu_);
  CHECK(rng_ != static_cast<SecureRandom *>(0));
  rng_->GetState(out);
}

void SecureRandomThreadsafeWrapper::SetState(const uint8* in) {
  MutexLock lock(&mu_);
  CHECK(rng_ != static_cast<SecureRandom *>(0));
  rng_->SetState(in);
}
