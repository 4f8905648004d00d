# Checks that the tool (cli/) includes of the libraries only their public headers (the top level
# of pipette/data/ and pipette/tokenizer/) and the internal headers documented as an interface
# for pipette's programs, which cli/README.md lists with the reason for each.
#   cmake -DROOT=<source tree> -P check_tool_includes.cmake
set(interface
  pipette/base/out_of_memory.hpp
  pipette/base/utf8.hpp
  pipette/data/internal/kept_evaluation.hpp
  pipette/data/internal/member_path.hpp
  pipette/data/text/json_key.hpp
  pipette/data/text/json_reader.hpp
  pipette/data/text/json_writer.hpp
  pipette/data/text/quote.hpp
)
file(GLOB_RECURSE sources "${ROOT}/cli/*.cpp" "${ROOT}/cli/*.hpp")
set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^#include \"pipette/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*$" "\\1" header "${line}")
    if(header MATCHES "^pipette/(data|tokenizer)/[a-z_]+\\.hpp$")
      continue()
    endif()
    list(FIND interface "${header}" found)
    if(found EQUAL -1)
      file(RELATIVE_PATH shown "${ROOT}" "${source}")
      string(APPEND faults "\n  ${shown}: ${header}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "the tool includes internal headers that are no documented interface "
    "(make each one, in its banner and cli/README.md, or use a public header):${faults}")
endif()
