# Third-party code: Debian packages found by CMake, and the pinned tree-sitter runtime and
# grammars built from the cache that scripts/bootstrap fills (keyed by the pin file's digest).
# None of it is compiled with the project's warning flags. The sanitizer build instruments the
# tree-sitter runtime and the grammars' external scanners, which keep their states in buffers of
# a fixed size; the grammars' generated tables and lexers (parser.c) are left as they are.

find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(CLI11 REQUIRED)
find_package(mimalloc REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1)
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)

# --- pinned tree-sitter sources -------------------------------------------------------------
set(ZARVEK_PINS ${CMAKE_SOURCE_DIR}/third_party/pins.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZARVEK_PINS})
# The one place that keys the cache folder by the pins' digest is scripts/third-party-dir,
# which scripts/bootstrap fills; asked at every configure, so new pins take effect at once.
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/third-party-dir OUTPUT_VARIABLE ZARVEK_THIRD_PARTY_DIR
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# The tests read the pinned oracles (the SARIF schema, the Actions toolkit) from the same folder.
set(ZARVEK_PINNED_DIR ${ZARVEK_THIRD_PARTY_DIR})
if(NOT EXISTS ${ZARVEK_THIRD_PARTY_DIR}/.complete)
  message(FATAL_ERROR "pinned tree-sitter sources missing in ${ZARVEK_THIRD_PARTY_DIR}: run scripts/bootstrap")
endif()

set(_ts_flags -O2 -w)
set(_ts_lib ${ZARVEK_THIRD_PARTY_DIR}/runtime/vendor/tree-sitter/lib)
# The runtime's sources, compiled through src/norvel-language/parser_runtime.c, which adds what
# the parse-work budget needs of the parser (see parser_runtime.h there). That file renames
# calls inside the runtime's parser and walks its stack, so it holds only for the runtime it was
# read against: a parser that stopped making one of those calls would lose its bound without a
# word. Another runtime is refused here until that file has been read against it.
set(ZARVEK_RUNTIME_READ tree-sitter@0.25.1)
file(STRINGS ${ZARVEK_PINS} _runtime_pin REGEX "^runtime ")
string(REGEX REPLACE "^runtime +([^ ]+) .*" "\\1" _runtime_pin "${_runtime_pin}")
if(NOT _runtime_pin STREQUAL ZARVEK_RUNTIME_READ)
  message(FATAL_ERROR "the pinned runtime is ${_runtime_pin}, but src/norvel-language/parser_runtime.c was written "
                      "against ${ZARVEK_RUNTIME_READ}: read its renamed calls and stack walk against the new runtime's "
                      "parser.c and stack.c, then set ZARVEK_RUNTIME_READ in cmake/ThirdParty.cmake")
endif()
add_library(tree-sitter-runtime STATIC ${CMAKE_SOURCE_DIR}/src/norvel-language/parser_runtime.c)
target_include_directories(tree-sitter-runtime SYSTEM PUBLIC ${_ts_lib}/include PRIVATE ${_ts_lib}/src ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(tree-sitter-runtime PRIVATE _POSIX_C_SOURCE=200112L _DEFAULT_SOURCE)
target_compile_options(tree-sitter-runtime PRIVATE ${_ts_flags})
if(ZARVEK_SANITIZE)
  target_compile_options(tree-sitter-runtime PRIVATE ${ZARVEK_SANITIZER_FLAGS})
endif()
set_target_properties(tree-sitter-runtime PROPERTIES POSITION_INDEPENDENT_CODE ON)

# One static library per grammar; `dir` is relative to the cache. A grammar's external scanner
# (scanner.c, when there is one; yaml's includes its schema file itself) is compiled through a
# file the build generates from src/norvel-language/grammar_scanner.c.in, which renames its
# entry points and defines the ones the parser calls around them: they go through the guard in
# norvel-language (scanner_guard.h), hence the link back to it. The scanners that stop writing
# their state at tree-sitter's bound get the guard's larger room as their bound, except HTML's,
# which writes the open tags that fit and a count of those it holds, from which the guard tells
# a cut state. The Bash and HCL scanners give up writing a state past limits of their own (a
# heredoc delimiter of the room's size, more than 127 template contexts or a heredoc identifier
# of more than 127 bytes) by writing nothing, which the guard tells from the count they always
# write otherwise.
add_library(tree-sitter-grammars INTERFACE)
function(zarvek_grammar name dir)
  set(src ${ZARVEK_THIRD_PARTY_DIR}/${dir})
  set(files ${src}/parser.c)
  if(EXISTS ${src}/scanner.c)
    set(ZARVEK_GRAMMAR ${name})
    set(ZARVEK_STATE_FORMAT ZARVEK_STATE_AS_IS)
    set(ZARVEK_RAISE_BOUND 1)
    if(name STREQUAL "yaml")
      set(ZARVEK_STATE_FORMAT ZARVEK_STATE_YAML_INDENTS)
    elseif(name STREQUAL "html")
      set(ZARVEK_STATE_FORMAT ZARVEK_STATE_HTML_TAGS)
      set(ZARVEK_RAISE_BOUND 0)
    elseif(name STREQUAL "bash" OR name STREQUAL "hcl")
      set(ZARVEK_STATE_FORMAT ZARVEK_STATE_NEVER_EMPTY)
    endif()
    set(guarded ${CMAKE_BINARY_DIR}/grammar-scanners/${name}.c)
    configure_file(${CMAKE_SOURCE_DIR}/src/norvel-language/grammar_scanner.c.in ${guarded} @ONLY)
    if(ZARVEK_SANITIZE)
      set_source_files_properties(${guarded} PROPERTIES COMPILE_OPTIONS "${ZARVEK_SANITIZER_FLAGS}")
    endif()
    list(APPEND files ${guarded})
  endif()
  add_library(ts-grammar-${name} STATIC ${files})
  target_include_directories(ts-grammar-${name} SYSTEM PRIVATE ${src} ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(ts-grammar-${name} PRIVATE ${_ts_flags})
  if(EXISTS ${src}/scanner.c)
    target_link_libraries(ts-grammar-${name} PUBLIC norvel-language)
  endif()
  target_link_libraries(tree-sitter-grammars INTERFACE ts-grammar-${name})
endfunction()
foreach(g bash c css go hcl html java javascript json lua python rust yaml)
  zarvek_grammar(${g} ${g}/src)
endforeach()
zarvek_grammar(typescript typescript/typescript/src)
zarvek_grammar(tsx typescript/tsx/src)
target_link_libraries(tree-sitter-grammars INTERFACE tree-sitter-runtime)

# --- BLAKE3: the reference C code shipped by Debian --------------------------------------------
set(_b3 /usr/share/cargo/registry/blake3-1.3.1/c)
add_library(blake3 STATIC
  ${_b3}/blake3.c ${_b3}/blake3_dispatch.c ${_b3}/blake3_portable.c
  ${_b3}/blake3_sse2_x86-64_unix.S ${_b3}/blake3_sse41_x86-64_unix.S
  ${_b3}/blake3_avx2_x86-64_unix.S ${_b3}/blake3_avx512_x86-64_unix.S)
target_include_directories(blake3 SYSTEM PUBLIC ${_b3})
target_compile_options(blake3 PRIVATE $<$<COMPILE_LANGUAGE:C>:-O2 -w>)
