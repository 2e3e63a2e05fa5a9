// The 17 UTF-8 state tables of Unicode 8.0 (generated into utf8tables.cc
// by tools/gen_unicode_tables.sh). Each table comes as its state table, its
// table object (the name with "_obj", which is what callers pass to the
// engine of utf8statetable.h), its remap entries and remap string and, for
// scan and replace tables, its fast table. Include only where a table is
// used: the tables are large.
#ifndef UTIL_UTF8_INTERNAL_UTF8TABLES_H_
#define UTIL_UTF8_INTERNAL_UTF8TABLES_H_

#include <stdint.h>

#include "util/utf8/internal/utf8statetable.h"

extern const uint8_t utf8acceptnonsurrogates[];
extern const RemapEntry utf8acceptnonsurrogates_remap_base[];
extern const uint8_t utf8acceptnonsurrogates_remap_string[];
extern const uint8_t utf8acceptnonsurrogates_fast[];
extern const UTF8StateMachineObj utf8acceptnonsurrogates_obj;

extern const uint8_t utf8acceptinterchange[];
extern const RemapEntry utf8acceptinterchange_remap_base[];
extern const uint8_t utf8acceptinterchange_remap_string[];
extern const uint8_t utf8acceptinterchange_fast[];
extern const UTF8StateMachineObj utf8acceptinterchange_obj;

extern const uint8_t utf8propwhitespace[];
extern const RemapEntry utf8propwhitespace_remap_base[];
extern const uint8_t utf8propwhitespace_remap_string[];
extern const UTF8StateMachineObj utf8propwhitespace_obj;

extern const uint8_t utf8scanwhitespace[];
extern const RemapEntry utf8scanwhitespace_remap_base[];
extern const uint8_t utf8scanwhitespace_remap_string[];
extern const uint8_t utf8scanwhitespace_fast[];
extern const UTF8StateMachineObj utf8scanwhitespace_obj;

extern const uint8_t utf8scannotwhitespace[];
extern const RemapEntry utf8scannotwhitespace_remap_base[];
extern const uint8_t utf8scannotwhitespace_remap_string[];
extern const uint8_t utf8scannotwhitespace_fast[];
extern const UTF8StateMachineObj utf8scannotwhitespace_obj;

extern const uint8_t utf8scannotfw[];
extern const RemapEntry utf8scannotfw_remap_base[];
extern const uint8_t utf8scannotfw_remap_string[];
extern const uint8_t utf8scannotfw_fast[];
extern const UTF8StateMachineObj utf8scannotfw_obj;

extern const uint8_t utf8cvtfw[];
extern const RemapEntry utf8cvtfw_remap_base[];
extern const uint8_t utf8cvtfw_remap_string[];
extern const uint8_t utf8cvtfw_fast[];
extern const UTF8StateMachineObj utf8cvtfw_obj;

extern const uint8_t utf8scannotfw_an[];
extern const RemapEntry utf8scannotfw_an_remap_base[];
extern const uint8_t utf8scannotfw_an_remap_string[];
extern const uint8_t utf8scannotfw_an_fast[];
extern const UTF8StateMachineObj utf8scannotfw_an_obj;

extern const uint8_t utf8cvtfw_an[];
extern const RemapEntry utf8cvtfw_an_remap_base[];
extern const uint8_t utf8cvtfw_an_remap_string[];
extern const uint8_t utf8cvtfw_an_fast[];
extern const UTF8StateMachineObj utf8cvtfw_an_obj;

extern const uint8_t utf8scannothwk[];
extern const RemapEntry utf8scannothwk_remap_base[];
extern const uint8_t utf8scannothwk_remap_string[];
extern const uint8_t utf8scannothwk_fast[];
extern const UTF8StateMachineObj utf8scannothwk_obj;

extern const uint8_t utf8cvthwk[];
extern const RemapEntry utf8cvthwk_remap_base[];
extern const uint8_t utf8cvthwk_remap_string[];
extern const uint8_t utf8cvthwk_fast[];
extern const UTF8StateMachineObj utf8cvthwk_obj;

extern const uint8_t utf8cvtlower[];
extern const RemapEntry utf8cvtlower_remap_base[];
extern const uint8_t utf8cvtlower_remap_string[];
extern const uint8_t utf8cvtlower_fast[];
extern const UTF8StateMachineObj utf8cvtlower_obj;

extern const uint8_t utf8cvtlowerorig[];
extern const RemapEntry utf8cvtlowerorig_remap_base[];
extern const uint8_t utf8cvtlowerorig_remap_string[];
extern const uint8_t utf8cvtlowerorig_fast[];
extern const UTF8StateMachineObj utf8cvtlowerorig_obj;

extern const uint8_t utf8cvtlowerorigja[];
extern const RemapEntry utf8cvtlowerorigja_remap_base[];
extern const uint8_t utf8cvtlowerorigja_remap_string[];
extern const uint8_t utf8cvtlowerorigja_fast[];
extern const UTF8StateMachineObj utf8cvtlowerorigja_obj;

extern const uint8_t utf8cvtupper[];
extern const RemapEntry utf8cvtupper_remap_base[];
extern const uint8_t utf8cvtupper_remap_string[];
extern const uint8_t utf8cvtupper_fast[];
extern const UTF8StateMachineObj utf8cvtupper_obj;

extern const uint8_t utf8cvttitle[];
extern const RemapEntry utf8cvttitle_remap_base[];
extern const uint8_t utf8cvttitle_remap_string[];
extern const uint8_t utf8cvttitle_fast[];
extern const UTF8StateMachineObj utf8cvttitle_obj;

extern const uint8_t utf8cvtfolded[];
extern const RemapEntry utf8cvtfolded_remap_base[];
extern const uint8_t utf8cvtfolded_remap_string[];
extern const uint8_t utf8cvtfolded_fast[];
extern const UTF8StateMachineObj utf8cvtfolded_obj;

#endif  // UTIL_UTF8_INTERNAL_UTF8TABLES_H_
