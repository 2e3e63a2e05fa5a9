// Byte sources of compiled zoneinfo files, for the zoneinfo loader.
// FileZoneInfoSource reads a file under the zoneinfo directory, chosen once
// per process from TZDIR or the system's directories. Used under the zone
// registry's exclusive lock.
#ifndef BASE_TIME_ZONE_INFO_SOURCE_H_
#define BASE_TIME_ZONE_INFO_SOURCE_H_

#include <stddef.h>
#include <stdio.h>

namespace base {
namespace internal {

class ZoneInfoSource {
 public:
  virtual ~ZoneInfoSource() = default;
  // 0 on success.
  virtual int Skip(size_t n) = 0;
  // The number of bytes read.
  virtual size_t Read(void* buf, size_t n) = 0;
  // The next byte, or -1 at the end.
  virtual int GetChar() = 0;
};

class FileZoneInfoSource : public ZoneInfoSource {
 public:
  // A source for the named file, or null when it cannot be opened. A
  // leading "file:" is skipped; a relative name is taken inside the
  // zoneinfo directory and may not climb out of it with "..".
  static FileZoneInfoSource* Open(const char* name);

  // A descriptor of the first zoneinfo directory that opens: TZDIR, then
  // /usr/share/zoneinfo, /usr/share/lib/zoneinfo and /usr/lib/locale/TZ;
  // -1 when none does. Logs which one it chose. Open calls it once per
  // process.
  static int ZoneInfoDirFd();

  ~FileZoneInfoSource() override;
  int Skip(size_t n) override;
  size_t Read(void* buf, size_t n) override;
  int GetChar() override;

 private:
  explicit FileZoneInfoSource(FILE* fp) : fp_(fp) {}
  FileZoneInfoSource(const FileZoneInfoSource&) = delete;
  FileZoneInfoSource& operator=(const FileZoneInfoSource&) = delete;

  FILE* const fp_;
};

}  // namespace internal
}  // namespace base

#endif  // BASE_TIME_ZONE_INFO_SOURCE_H_
