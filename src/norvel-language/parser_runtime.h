/* What the build adds to the pinned tree-sitter runtime (parser_runtime.c). For the parse-work
 * budget: a count of the syntax errors that the parser begins to recover from, and a way to
 * make its next operation a check point. tree-sitter asks its progress callback only once per
 * hundred operations, and one operation of its error recovery can copy its whole stack: a check
 * made where memory is taken must be able to stop the parse at the next operation instead of a
 * hundred later. For tests of walks over trees: a count of the children that node queries step
 * over. A C header, since the runtime is C. */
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

/* The children that tree-sitter's node queries (a child by index or field, a parent, a sibling,
 * the descendant at a position) stepped over on the calling thread. A query walks from a node to
 * the child it wants, so a parent, found by descending from the root, costs the depth of the
 * node; a tree cursor's moves are not counted. The work of a walk over a tree, told in steps
 * that are the same on every machine: what tests measure to show that it grows with the tree's
 * size and not with its square. */
uint64_t zarvek_node_child_steps_on_thread(void);

/* Makes the next operation of `parser` a check point, at which tree-sitter asks the progress
 * callback of the parse whether to stop; the operation under way finishes first. Harmless
 * between parses and when no parse follows. */
void zarvek_parser_check_at_next_operation(TSParser *parser);

/* ts_parser_parse_with_options, bounded in memory beyond what the progress callback can see:
 * before each action after which the parser copies a list that grows with the text (the pop of
 * a whole stack as it accepts a tree; the pop of an error whose children it takes into a new
 * one as it recovers), the bytes that the action would ask for are measured, and when they are
 * more than `bytes_room()` (the bytes that the parse may still ask for) the parse stops there,
 * before the action, or at its next check point without it, and `*stopped` is set: a tree given
 * then is not to be used. Stopped or giving no tree, the parse leaves the parser to be reset
 * (ts_parser_reset, which its deletion does) before another parse, as one that its progress
 * callback stopped: the reset releases what the parse held, which may ask for memory, so the
 * parse's counts are read before it. `bytes_room` is called on the parsing thread. */
TSTree *zarvek_parser_parse_bounded(TSParser *parser, const TSTree *old_tree, TSInput input,
                                    TSParseOptions options, uint64_t (*bytes_room)(void), bool *stopped);

#ifdef __cplusplus
}
#endif

#endif
