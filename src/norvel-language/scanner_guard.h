/* The guard around every grammar's external scanner. Each grammar with a scanner is built with
 * its entry points renamed, and the build generates the real ones (grammar_scanner.c.in) to
 * call these functions with the pinned scanner's own. They keep the parser safe from a state
 * larger than tree-sitter's buffer, and count the scanner's work for the parse-work budget.
 * A C header, since the generated entry points are C. */
#ifndef NORVEL_LANGUAGE_SCANNER_GUARD_H
#define NORVEL_LANGUAGE_SCANNER_GUARD_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The room given to a scanner's own serializer, far above the 1024 bytes that tree-sitter keeps
 * of a state. The scanners that stop writing at tree-sitter's bound (dropping or cutting their
 * state silently) are built with this bound instead, so that the guard sees a state too large
 * to keep instead of a wrong one. */
#define ZARVEK_SCANNER_STATE_ROOM 65536

/* How a grammar's state is handed to tree-sitter, and how the guard tells that the scanner
 * dropped or cut a state by itself. */
enum ZarvekScannerState {
  ZARVEK_STATE_AS_IS = 0,        /* the scanner's own bytes */
  /* the YAML scanner's state, its indentation stack written compactly and its rows kept by the
   * guard in 32 bits (yaml_scanner_state.hpp) */
  ZARVEK_STATE_YAML_INDENTS = 1,
  /* the scanner's own bytes, which hold the open tags it wrote and those it holds: it writes
   * only the tags that fit tree-sitter's buffer, and restoring a state rebuilds every open tag */
  ZARVEK_STATE_HTML_TAGS = 2,
  /* the scanner's own bytes, never empty but for a state it gave up writing (the Bash and HCL
   * scanners write at least a count, and nothing for a state past their own limits) */
  ZARVEK_STATE_NEVER_EMPTY = 3,
};

struct TSLexer;
typedef unsigned (*ZarvekScannerSerialize)(void *payload, char *buffer);
typedef void (*ZarvekScannerDeserialize)(void *payload, const char *buffer, unsigned length);
typedef bool (*ZarvekScannerScan)(void *payload, struct TSLexer *lexer, const bool *valid_symbols);

unsigned zarvek_scanner_serialize(int format, ZarvekScannerSerialize serialize, void *payload, char *buffer);
void zarvek_scanner_deserialize(int format, ZarvekScannerDeserialize deserialize, void *payload, const char *buffer,
                                unsigned length);
bool zarvek_scanner_scan(int format, ZarvekScannerScan scan, void *payload, struct TSLexer *lexer,
                         const bool *valid_symbols);

#ifdef __cplusplus
}
#endif

#endif
