/* What the build adds to the pinned tree-sitter runtime (parser_runtime.c), for the parse-work
 * budget: a count of the syntax errors that the parser begins to recover from, and a way to
 * make its next operation a check point. tree-sitter asks its progress callback only once per
 * hundred operations, and one operation of its error recovery can copy its whole stack: a check
 * made where memory is taken must be able to stop the parse at the next operation instead of a
 * hundred later. A C header, since the runtime is C. */
#ifndef NORVEL_LANGUAGE_PARSER_RUNTIME_H
#define NORVEL_LANGUAGE_PARSER_RUNTIME_H

#include <stdbool.h>
#include <stdint.h>

#include <tree_sitter/api.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The syntax errors whose recovery any parser on the calling thread began: each time the
 * parser takes up a version of the parse that met an error and tries every token of the
 * grammar on it, the costly part of its recovery, which neither its steps, its memory nor a
 * scanner shows. */
uint64_t zarvek_parser_recoveries_on_thread(void);

/* Makes the next operation of `parser` a check point, at which tree-sitter asks the progress
 * callback of the parse whether to stop; the operation under way finishes first. Harmless
 * between parses and when no parse follows. */
void zarvek_parser_check_at_next_operation(TSParser *parser);

/* ts_parser_parse_with_options, bounded in memory beyond what the progress callback can see:
 * before an action that pops a whole stack, the bytes that the pop would ask for are measured,
 * and when they are more than `bytes_room()` (the bytes that the parse may still ask for) the
 * parse stops there, before the pop: the parser is reset, `*stopped` is set and no tree is
 * given. `bytes_room` is called on the parsing thread. */
TSTree *zarvek_parser_parse_bounded(TSParser *parser, const TSTree *old_tree, TSInput input,
                                    TSParseOptions options, uint64_t (*bytes_room)(void), bool *stopped);

#ifdef __cplusplus
}
#endif

#endif
