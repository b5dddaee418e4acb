# zarvek_embed_catalog_files(<target> DIRECTORY <catalog folder> TABLE <identifier>) compiles a
# catalog folder's files into <target>: at build time GenerateCatalogTable.cmake writes
# <identifier>.inc, a constexpr std::array of zarvek_catalog::EmbeddedFile named <identifier>,
# into the build folder, which is on <target>'s include path. The table is written again
# whenever a file under the folder changes, or a file is added or removed (the configuration
# re-runs then and rewrites the list of inputs, on which the table depends too).

function(zarvek_embed_catalog_files target)
  cmake_parse_arguments(ARG "" "DIRECTORY;TABLE" "" ${ARGN})
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/GenerateCatalogTable.cmake)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(out ${out_dir}/${ARG_TABLE}.inc)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${ARG_DIRECTORY}/*)
  # written only when its content changes, so an unchanged folder rebuilds nothing
  set(input_list ${out_dir}/${ARG_TABLE}.inputs)
  list(JOIN inputs "\n" input_text)
  file(CONFIGURE OUTPUT ${input_list} CONTENT "${input_text}\n" @ONLY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DCATALOG_DIR=${ARG_DIRECTORY} -DOUTPUT=${out} -DTABLE_NAME=${ARG_TABLE} -P ${script}
    DEPENDS ${script} ${input_list} ${inputs}
    COMMENT "Embedding the catalog files of ${ARG_DIRECTORY}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
