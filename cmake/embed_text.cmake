# vk_embed_text(OUTPUT_CPP INPUT NAME): a C++ source defining
# `extern const std::string_view NAME` (a qualified name, in its namespace) whose value is
# the text of INPUT, read when CMake configures; a change to INPUT configures again.
function(vk_embed_text output input name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  file(READ ${input} text)
  string(FIND "${text}" ")vk_text\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} holds the raw string's end )vk_text\"")
  endif()
  string(REGEX MATCH "^(.*)::([^:]+)$" qualified "${name}")
  set(space ${CMAKE_MATCH_1})
  set(symbol ${CMAKE_MATCH_2})
  # Written beside, then copied only when it differs, so that an unchanged text
  # rebuilds nothing.
  file(WRITE ${output}.new
    "// Made by CMake from ${input}; edit that file, not this one.\n"
    "#include <string_view>\n"
    "namespace ${space} {\n"
    "extern const std::string_view ${symbol};\n"
    "const std::string_view ${symbol} = R\"vk_text(\n${text})vk_text\";\n"
    "}\n")
  configure_file(${output}.new ${output} COPYONLY)
endfunction()
