# Turns a text file (a page script, for instance) into a C++ source that returns it as a
# std::string_view from a function in veltrin::app::internal. The text is written as a
# character array, so no delimiter or escape in the input can break the generated source.
#
#   veltrin_embed_text(<sources-var> <input-file> <function-name> <output-cpp>)
#
# appends <output-cpp> to <sources-var>; the source is regenerated whenever the input changes.
# This file is also the generator itself, run in script mode by the custom command.

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED VELTRIN_EMBED_INPUT)
  file(READ "${VELTRIN_EMBED_INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  # Sixteen characters a line keeps the generated file readable in a diff or a debugger.
  string(REGEX REPLACE "(................................)" "\\1\n    " chars "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chars "${chars}")
  file(WRITE "${VELTRIN_EMBED_OUTPUT}"
"// Generated from ${VELTRIN_EMBED_INPUT}; edit that file instead.
#include <string_view>

namespace veltrin::app::internal {
namespace {
constexpr char kText[] = {
    ${chars}'\\0'};
}  // namespace

std::string_view ${VELTRIN_EMBED_SYMBOL}() {
    return std::string_view(kText, ${byte_count});
}

}  // namespace veltrin::app::internal
")
  return()
endif()

set(VELTRIN_EMBED_TEXT_SCRIPT "${CMAKE_CURRENT_LIST_FILE}" CACHE INTERNAL "")

function(veltrin_embed_text TARGET_SOURCES_VAR INPUT_FILE SYMBOL OUTPUT_CPP)
  get_filename_component(input "${INPUT_FILE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(output "${OUTPUT_CPP}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}"
            "-DVELTRIN_EMBED_INPUT=${input}"
            "-DVELTRIN_EMBED_OUTPUT=${output}"
            "-DVELTRIN_EMBED_SYMBOL=${SYMBOL}"
            -P "${VELTRIN_EMBED_TEXT_SCRIPT}"
    DEPENDS "${input}" "${VELTRIN_EMBED_TEXT_SCRIPT}"
    COMMENT "Embedding ${INPUT_FILE} as ${SYMBOL}()"
    VERBATIM)
  set(${TARGET_SOURCES_VAR} ${${TARGET_SOURCES_VAR}} "${output}" PARENT_SCOPE)
endfunction()
