# zarvek_package(<name> [DEPS <targets>...]) declares the static library of one package from
# the sources in src/<name>/ (recursively), and its test executable from tests/<name>/.
# Sources are globbed so that adding a file needs no edit here.

set(ZARVEK_WARNINGS -Wall -Wextra)
if(ZARVEK_WERROR)
  list(APPEND ZARVEK_WARNINGS -Werror)
endif()
set(ZARVEK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
# Under the sanitizers' instrumentation g++ 12 reports uninitialised reads inside std::variant and
# std::expected moves that cannot happen; the release tree still checks that warning.
set(ZARVEK_SANITIZER_WARNINGS -Wno-maybe-uninitialized)

function(zarvek_project_flags target)
  target_compile_options(${target} PRIVATE ${ZARVEK_WARNINGS})
  if(ZARVEK_SANITIZE)
    target_compile_options(${target} PRIVATE ${ZARVEK_SANITIZER_FLAGS} ${ZARVEK_SANITIZER_WARNINGS})
    target_link_options(${target} PUBLIC ${ZARVEK_SANITIZER_FLAGS})
  endif()
endfunction()

# zarvek_package_tests(<package> <library> [extra test deps...]): the test executable of a
# package from the sources in tests/<package>/, linked against <library>.
function(zarvek_package_tests name library)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp)
  if(ZARVEK_TESTS AND tests)
    add_executable(${name}-tests ${tests})
    target_link_libraries(${name}-tests PRIVATE ${library} ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name}-tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${name}-tests PRIVATE
      ZARVEK_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/${name}/data"
      ZARVEK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      ZARVEK_PINNED_DIR="${ZARVEK_PINNED_DIR}")
    zarvek_project_flags(${name}-tests)
    gtest_discover_tests(${name}-tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

function(zarvek_package name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  # a program's entry point and its global allocation functions belong to its executable, not to
  # the package library (a test binary that links the library keeps its own)
  list(FILTER sources EXCLUDE REGEX "/src/${name}/(main|allocation_functions)\\.cpp$")
  if(NOT sources)
    # a package whose code has not been written yet still takes its place in the graph
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  zarvek_project_flags(${name})

  zarvek_package_tests(${name} ${name} ${ARG_TEST_DEPS})
endfunction()
