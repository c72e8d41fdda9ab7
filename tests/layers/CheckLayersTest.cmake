# The layer check over small trees of its own: it refuses an include that points up or into
# another backend (also from the shared layout) in either form, quoted or in angle brackets, and
# passes the system's headers and what the layers may see, the layout from a backend included. Run as `cmake -DCHECK=<CheckLayers.cmake> -DWORK=<dir> -P` this.

function(make_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/base/Text.h "#pragma once\n#include <string>\n")
  file(WRITE ${root}/platform/Files.h "#pragma once\n#include \"base/Text.h\"\n")
  file(WRITE ${root}/platform/posix/Files.h "#pragma once\n#include <sys/stat.h>\n")
  file(WRITE ${root}/platform/layout/ControlLayout.h "#pragma once\n#include \"platform/Files.h\"\n")
  file(WRITE ${root}/platform/gtk/Toolkit.h
       "#pragma once\n#include <platform/layout/ControlLayout.h>\n#include \"platform/posix/Files.h\"\n")
  file(WRITE ${root}/operations/Search.cpp
       "#include <vector>\n#include <platform/Files.h>\n#include \"base/Text.h\"\n")
endfunction()

# Runs the check on `root`; sets `result` (0: passed) and `output`.
function(check root)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DSTAMP=${root}/stamp -P ${CHECK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(result ${code} PARENT_SCOPE)
  set(output "${out}${err}" PARENT_SCOPE)
endfunction()

set(clean ${WORK}/clean)
make_tree(${clean})
check(${clean})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a tree whose includes all point down was refused:\n${output}")
endif()

# Each wrong include alone, in each form: the check names it and fails.
foreach(form quoted angle)
  foreach(case "operations/Search.cpp|platform/posix/Files.h" "base/Text.h|operations/Search.h"
               "platform/posix/Files.h|platform/gtk/Toolkit.h" "platform/Files.h|window/Frm_Main.h"
               "platform/layout/ControlLayout.h|platform/gtk/Toolkit.h"
               "platform/layout/ControlLayout.h|operations/Search.h")
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 source)
    list(GET fields 1 header)
    if(form STREQUAL quoted)
      set(line "#include \"${header}\"")
    else()
      set(line "#include <${header}>")
    endif()
    set(root ${WORK}/${form})
    make_tree(${root})
    file(APPEND ${root}/${source} "${line}\n")
    check(${root})
    if(result EQUAL 0)
      message(FATAL_ERROR "${source} with `${line}` passed the layer check")
    endif()
    string(FIND "${output}" "${source} includes" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the refusal of `${line}` in ${source} does not name it:\n${output}")
    endif()
  endforeach()
endforeach()
message(STATUS "the layer check refuses both forms and passes a clean tree")
