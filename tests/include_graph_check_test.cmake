# The include check on a small tree of its own (under WORK): it must report
# an include up the layers, one not written from the root and one that names
# no file, fail, and pass the includes the table allows.
set(tree ${WORK}/include_graph_tree)
file(REMOVE_RECURSE ${tree})
file(WRITE ${tree}/host/core/host.h "#pragma once\n")
file(WRITE ${tree}/host/core/loader.cpp "#include \"host/core/host.h\"\n#include <vector>\n")
file(WRITE ${tree}/host/live/live.h "#pragma once\n#include \"host/core/host.h\"\n")
file(WRITE ${tree}/host/core/upward.cpp "#include <string>\n  #  include \"host/live/live.h\"\n")
file(WRITE ${tree}/host/core/bare.cpp "#include \"host.h\"\n")
file(WRITE ${tree}/host/core/gone.cpp "#include \"host/core/gone.h\"\n")
file(WRITE ${tree}/support/text/excerpt.h "// #include \"host/live/live.h\" in a comment is no include\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${CMAKE_CURRENT_LIST_DIR}/include_graph_check.cmake
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
set(report "${out}${err}")

set(expected
  "host/core/upward.cpp: #include \"host/live/live.h\" reaches host/live, which this folder may not include"
  "host/core/bare.cpp: #include \"host.h\" is not written from the repository root"
  "host/core/gone.cpp: #include \"host/core/gone.h\" names no file of the project"
  "3 include\\(s\\) the include table does not allow, in 7 files")
foreach(line ${expected})
  if(NOT report MATCHES "${line}")
    message(FATAL_ERROR "the check did not report: ${line}\n--- its report:\n${report}")
  endif()
endforeach()
foreach(allowed loader.cpp live.h excerpt.h)
  if(report MATCHES "${allowed}:")
    message(FATAL_ERROR "the check reported an include the table allows (${allowed}):\n${report}")
  endif()
endforeach()
if(rc EQUAL 0)
  message(FATAL_ERROR "the check found faults and still succeeded:\n${report}")
endif()
