/* The pinned tree-sitter runtime, compiled unchanged from the fetched sources (the files its own
 * lib.c includes, in the same order), with the additions of parser_runtime.h. The parser's
 * call that takes up a version of the parse after an error is renamed, for this file only, to
 * a function that counts it and calls the runtime's own. */
#include "stack.h"

#include "norvel-language/parser_runtime.h"

static _Thread_local uint64_t recoveries_on_thread = 0;

static Subtree zarvek_counted_stack_resume(Stack *self, StackVersion version);

#include "alloc.c"
#include "get_changed_ranges.c"
#include "language.c"
#include "lexer.c"
#include "node.c"
#define ts_stack_resume zarvek_counted_stack_resume
#include "parser.c"
#undef ts_stack_resume
#include "query.c"
#include "stack.c"
#include "subtree.c"
#include "tree_cursor.c"
#include "tree.c"
#include "wasm_store.c"

static Subtree zarvek_counted_stack_resume(Stack *self, StackVersion version) {
  ++recoveries_on_thread;
  return ts_stack_resume(self, version);
}

uint64_t zarvek_parser_recoveries_on_thread(void) { return recoveries_on_thread; }

void zarvek_parser_check_at_next_operation(TSParser *parser) {
  parser->operation_count = OP_COUNT_PER_PARSER_TIMEOUT_CHECK - 1;
}
