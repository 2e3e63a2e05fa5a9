// The named HTML character references: the 252 entities of HTML 4.01 and
// 93 further names, 345 in all, each with its code point. Names are
// case-sensitive and 2 to 8 characters long.
//
// Use: EntityMapper::Lookup("amp", 3)->code_point == '&'. The table is
// constant, built at compile time, and safe to read from any thread.
#ifndef WEBUTIL_HTML_ENTITY_MAPPER_H_
#define WEBUTIL_HTML_ENTITY_MAPPER_H_

namespace webutil {
namespace html {

struct HtmlEntity {
  const char* name;
  int code_point;
};

class EntityMapper {
 public:
  // The entity named by the len bytes at name (no NUL needed), or null.
  // Lengths outside 2..8 are rejected before hashing.
  static const HtmlEntity* Lookup(const char* name, unsigned int len);

  // The whole table, for tests and tools: kNumEntities rows.
  static constexpr int kNumEntities = 345;
  static const HtmlEntity* Table();
};

}  // namespace html
}  // namespace webutil

#endif  // WEBUTIL_HTML_ENTITY_MAPPER_H_
