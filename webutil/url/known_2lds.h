// Built-in second-level domain lists of the host-name functions: five lists
// of domains under which third parties register names (such as nhs.uk),
// numbered by the data version that introduced each entry, and the labels
// that commonly stand as second-level labels (co, com, org, ...). Each list
// is lower-case ASCII without leading or trailing dots and ends with a null
// pointer; no entry appears twice within or across the lists. Constant data,
// readable from any thread.
#ifndef WEBUTIL_URL_KNOWN_2LDS_H_
#define WEBUTIL_URL_KNOWN_2LDS_H_

extern const char* const raw_common_2lds[];
extern const char* const raw_known_2lds_v1[];
extern const char* const raw_known_2lds_v2[];
extern const char* const raw_known_2lds_v3[];
extern const char* const raw_known_2lds_v4[];
extern const char* const raw_known_2lds_v5[];

#endif  // WEBUTIL_URL_KNOWN_2LDS_H_
