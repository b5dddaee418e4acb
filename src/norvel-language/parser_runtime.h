/* What the build adds to the pinned tree-sitter runtime (parser_runtime.c), for the parse-work
 * budget: a count of the syntax errors that the parser begins to recover from, and a way to
 * make its next operation a check point. tree-sitter asks its progress callback only once per
 * hundred operations, and one operation of its error recovery can copy its whole stack: a check
 * made where memory is taken must be able to stop the parse at the next operation instead of a
 * hundred later. A C header, since the runtime is C. */
#ifndef NORVEL_LANGUAGE_PARSER_RUNTIME_H
#define NORVEL_LANGUAGE_PARSER_RUNTIME_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct TSParser;

/* The syntax errors whose recovery any parser on the calling thread began: each time the
 * parser takes up a version of the parse that met an error and tries every token of the
 * grammar on it, the costly part of its recovery, which neither its steps, its memory nor a
 * scanner shows. */
uint64_t zarvek_parser_recoveries_on_thread(void);

/* Makes the next operation of `parser` a check point, at which tree-sitter asks the progress
 * callback of the parse whether to stop; the operation under way finishes first. Harmless
 * between parses and when no parse follows. */
void zarvek_parser_check_at_next_operation(struct TSParser *parser);

#ifdef __cplusplus
}
#endif

#endif
