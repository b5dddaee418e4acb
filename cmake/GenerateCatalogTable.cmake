# Build-time step that writes the C++ table of one catalog folder's files, for `#include` in a
# source file:
#   cmake -DCATALOG_DIR=<folder> -DOUTPUT=<file> -DTABLE_NAME=<identifier> -P GenerateCatalogTable.cmake
# The table holds exactly the files that reading a catalog folder takes, in the same order:
# history.toml; then each family folder in byte order of its name with its family.toml, and in
# each of its rule folders (byte order) rule.toml, README.md, the .yml/.py/.js/.mjs files and the
# .toml files of config/, each group in byte order. Other files (fixtures, notes) are left out.
cmake_minimum_required(VERSION 3.25)

foreach(var CATALOG_DIR OUTPUT TABLE_NAME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "GenerateCatalogTable.cmake needs -D${var}=...")
  endif()
endforeach()

# The names in `folder`, sorted byte by byte. CMake lists cannot carry every byte of a name, so
# a name that they would split or merge stops the build rather than vanish from the table.
function(sorted_entries out folder)
  file(GLOB names LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
  foreach(name IN LISTS names)
    if(name MATCHES "[][\\\\\n]")
      message(FATAL_ERROR "cannot embed `${folder}/${name}`: a catalog file name must not hold `[`, `]`, a backslash or a line feed")
    endif()
  endforeach()
  list(SORT names COMPARE STRING)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

set(files "")
# Adds `rel` when it is a regular file (symbolic links followed; a dangling link is skipped).
macro(take_if_file rel)
  if(EXISTS "${CATALOG_DIR}/${rel}" AND NOT IS_DIRECTORY "${CATALOG_DIR}/${rel}")
    list(APPEND files "${rel}")
  endif()
endmacro()

take_if_file("history.toml")
sorted_entries(families "${CATALOG_DIR}")
foreach(family IN LISTS families)
  if(NOT IS_DIRECTORY "${CATALOG_DIR}/${family}")
    continue()
  endif()
  take_if_file("${family}/family.toml")
  sorted_entries(slugs "${CATALOG_DIR}/${family}")
  foreach(slug IN LISTS slugs)
    set(rule "${family}/${slug}")
    if(NOT IS_DIRECTORY "${CATALOG_DIR}/${rule}")
      continue()
    endif()
    take_if_file("${rule}/rule.toml")
    take_if_file("${rule}/README.md")
    sorted_entries(names "${CATALOG_DIR}/${rule}")
    foreach(name IN LISTS names)
      if(name MATCHES "\\.(yml|py|js|mjs)$")
        take_if_file("${rule}/${name}")
      endif()
    endforeach()
    if(IS_DIRECTORY "${CATALOG_DIR}/${rule}/config")
      sorted_entries(names "${CATALOG_DIR}/${rule}/config")
      foreach(name IN LISTS names)
        # the extension must be exactly "toml": ".toml" alone has none
        if(name MATCHES "^.+\\.toml$")
          take_if_file("${rule}/config/${name}")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

# A C++ string literal of the bytes given in hex, every byte escaped, 32 bytes a line.
string(REPEAT "[0-9a-f]" 64 line_of_hex)
function(c_literal out hex indent)
  if(hex STREQUAL "")
    set(${out} "\"\"" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "(${line_of_hex})" "\\1\n" lines "${hex}")
  string(REGEX REPLACE "\n$" "" lines "${lines}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" lines "${lines}")
  string(REPLACE "\n" "\"\n${indent}\"" lines "${lines}")
  set(${out} "\"${lines}\"" PARENT_SCOPE)
endfunction()

list(LENGTH files count)
set(entries "")
foreach(rel IN LISTS files)
  string(HEX "${rel}" path_hex)
  string(LENGTH "${path_hex}" path_digits)
  math(EXPR path_size "${path_digits} / 2")
  c_literal(path_literal "${path_hex}" "                      ")
  file(READ "${CATALOG_DIR}/${rel}" bytes_hex HEX)
  string(LENGTH "${bytes_hex}" byte_digits)
  math(EXPR bytes_size "${byte_digits} / 2")
  c_literal(bytes_literal "${bytes_hex}" "                      ")
  string(APPEND entries
    "    // ${rel}\n"
    "    {std::string_view(${path_literal}, ${path_size}),\n"
    "     std::string_view(${bytes_literal}, ${bytes_size})},\n")
endforeach()

set(element "::zarvek_catalog::EmbeddedFile")
if(count EQUAL 0)
  set(table "constexpr std::array<${element}, 0> ${TABLE_NAME}{};\n")
else()
  set(table "constexpr std::array<${element}, ${count}> ${TABLE_NAME}{{\n${entries}}};\n")
endif()
file(WRITE "${OUTPUT}"
  "// Generated at build time by cmake/GenerateCatalogTable.cmake from ${CATALOG_DIR}: do not edit.\n"
  "${table}")
