/* The pinned tree-sitter runtime, compiled unchanged from the fetched sources (the files its own
 * lib.c includes, in the same order), with the additions of parser_runtime.h. Three calls of the
 * parser are renamed, for this file only, to functions that call the runtime's own: the one
 * that takes up a version of the parse after an error, which is counted, and the pop of a
 * version's whole stack and of the error on top of it, which are measured first. Two calls of
 * the node queries are renamed the same way, to count the children they step over: the start
 * of a walk over a node's children and each step after its first. */
#include <setjmp.h>

#include "stack.h"

#include "norvel-language/parser_runtime.h"

static _Thread_local uint64_t recoveries_on_thread = 0;
static _Thread_local uint64_t node_child_steps_on_thread = 0;

/* The bounded parse under way on the thread, if any. */
struct ZarvekBoundedParse {
  TSParser *parser;
  uint64_t (*bytes_room)(void);
  bool (*progress)(TSParseState *state); /* the caller's progress callback */
  bool stopping;                         /* an action was done without its copy: stop at the next check */
  jmp_buf stop;
};
static _Thread_local struct ZarvekBoundedParse *bounded_parse = NULL;

static Subtree zarvek_counted_stack_resume(Stack *self, StackVersion version);
static StackSliceArray zarvek_measured_stack_pop_all(Stack *self, StackVersion version);
static SubtreeArray zarvek_measured_stack_pop_error(Stack *self, StackVersion version);
static const TSSymbol *zarvek_counted_alias_sequence(const TSLanguage *self, uint32_t production_id);
static Length zarvek_counted_padding(Subtree self);

#include "alloc.c"
#include "get_changed_ranges.c"
#include "language.c"
#include "lexer.c"
#define ts_language_alias_sequence zarvek_counted_alias_sequence
#define ts_subtree_padding zarvek_counted_padding
#include "node.c"
#undef ts_language_alias_sequence
#undef ts_subtree_padding
#define ts_stack_resume zarvek_counted_stack_resume
#define ts_stack_pop_all zarvek_measured_stack_pop_all
#define ts_stack_pop_error zarvek_measured_stack_pop_error
#include "parser.c"
#undef ts_stack_resume
#undef ts_stack_pop_all
#undef ts_stack_pop_error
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

/* In node.c the first is called only where a walk over a node that has children begins, and the
 * second only where the walk steps past a child to the next one: together, one per child. */
static const TSSymbol *zarvek_counted_alias_sequence(const TSLanguage *self, uint32_t production_id) {
  ++node_child_steps_on_thread;
  return ts_language_alias_sequence(self, production_id);
}

static Length zarvek_counted_padding(Subtree self) {
  ++node_child_steps_on_thread;
  return ts_subtree_padding(self);
}

uint64_t zarvek_node_child_steps_on_thread(void) { return node_child_steps_on_thread; }

void zarvek_parser_check_at_next_operation(TSParser *parser) {
  parser->operation_count = OP_COUNT_PER_PARSER_TIMEOUT_CHECK - 1;
}

/* What a pop of a whole stack will copy, walked without copying: each path from the version's
 * head to the base becomes an array of the path's subtrees, and a path that forks from another
 * starts as a copy of it (the runtime follows up to 64 paths at once). `include_subtrees` is off
 * when the goal is negative, so the walk keeps no subtree and leaves no slice. */
typedef struct {
  uint64_t pushed;  /* subtrees appended to a path's array, which grows by doubling */
  uint64_t copied;  /* the length of each path's array when it ends, its copies included */
} ZarvekPopWalk;

static StackAction zarvek_walk_pop_all(void *payload, const StackIterator *iterator) {
  ZarvekPopWalk *walk = payload;
  if (iterator->node->link_count == 0) {
    walk->copied += iterator->subtree_count;
    return StackActionStop;
  }
  ++walk->pushed;
  return StackActionNone;
}

/* The bytes a pop of the whole stack of `version` asks for, within a small factor: the arrays
 * of its paths, their growth and copies, and the node that the parser builds of each. */
static uint64_t zarvek_pop_all_bytes(Stack *self, StackVersion version) {
  ZarvekPopWalk walk = {0, 0};
  stack__iter(self, version, zarvek_walk_pop_all, &walk, -1);
  return (2 * walk.pushed + 2 * walk.copied) * sizeof(Subtree);
}

/* A parse pops a whole stack when it ends: once for a valid text, whose stack is then shallow,
 * and once per version for a text left unclosed at its end, whose stack holds every open
 * bracket along up to 64 paths. That one action can ask for more than the parse's whole
 * budget (twice that of a megabyte's file for an unclosed `(a ` repeated), so a bounded parse
 * stops before it rather than after. */
static StackSliceArray zarvek_measured_stack_pop_all(Stack *self, StackVersion version) {
  if (bounded_parse != NULL && zarvek_pop_all_bytes(self, version) > bounded_parse->bytes_room()) {
    longjmp(bounded_parse->stop, 1);
  }
  return ts_stack_pop_all(self, version);
}

/* The bytes that a recovery asks for when it takes the children of the error on top of the
 * stack of `version` into a new error: the list it splices them into, then the same list grown
 * by the new node's own data. */
static uint64_t zarvek_pop_error_bytes(Stack *self, StackVersion version) {
  StackNode *node = array_get(&self->heads, version)->node;
  for (unsigned i = 0; i < node->link_count; i++) {
    Subtree subtree = node->links[i].subtree;
    if (subtree.ptr && ts_subtree_is_error(subtree)) {
      return 2 * (uint64_t)ts_subtree_child_count(subtree) * sizeof(Subtree) + sizeof(SubtreeHeapData);
    }
  }
  return 0;
}

/* As the parser recovers to an earlier state, it pops the error on top of the stack and copies
 * all its children into a new error with what lies above it. An error opened near the top of a
 * text that the parser never closes (an f-string or a template substitution left open) takes in
 * the whole rest of the text, and each recovery after it copies that list again. A bounded parse
 * whose room is smaller than the copy leaves the error where it is (the parser then pushes what
 * lies above it as an error of its own, a stack the runtime makes too) and stops at the next
 * check point: no stack is taken apart, so nothing is held outside it. */
static SubtreeArray zarvek_measured_stack_pop_error(Stack *self, StackVersion version) {
  if (bounded_parse != NULL &&
      (bounded_parse->stopping || zarvek_pop_error_bytes(self, version) > bounded_parse->bytes_room())) {
    bounded_parse->stopping = true;
    zarvek_parser_check_at_next_operation(bounded_parse->parser);
    return (SubtreeArray){.size = 0};
  }
  return ts_stack_pop_error(self, version);
}

/* The progress callback of a bounded parse: stops at the first check point after an action done
 * without its copy, and asks the caller's callback otherwise. */
static bool zarvek_bounded_progress(TSParseState *state) {
  if (bounded_parse->stopping) return true;
  return bounded_parse->progress != NULL && bounded_parse->progress(state);
}

TSTree *zarvek_parser_parse_bounded(TSParser *self, const TSTree *old_tree, TSInput input,
                                    TSParseOptions options, uint64_t (*bytes_room)(void), bool *stopped) {
  struct ZarvekBoundedParse bounded;
  struct ZarvekBoundedParse *const outer = bounded_parse;
  bounded.parser = self;
  bounded.bytes_room = bytes_room;
  bounded.progress = options.progress_callback;
  bounded.stopping = false;
  options.progress_callback = zarvek_bounded_progress;
  *stopped = false;
  if (setjmp(bounded.stop) != 0) {
    /* Left from the parser's pop, where its stack is whole and no subtree is held outside it:
     * the reset releases what the parse holds, as after a cancelled parse. */
    bounded_parse = outer;
    ts_parser_reset(self);
    *stopped = true;
    return NULL;
  }
  bounded_parse = &bounded;
  TSTree *tree = ts_parser_parse_with_options(self, old_tree, input, options);
  bounded_parse = outer;
  *stopped = bounded.stopping;
  return tree;
}
