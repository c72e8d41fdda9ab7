# Fails when a source of a layer includes a header of a layer above it or of a sibling backend:
# base <- platform interfaces <- operations, file_dialog <- window <- app, and a backend
# (platform/<name>/) sees base, the interfaces, the shared control layout and itself only (the GTK
# backend also the Linux system layer); the layout (platform/layout/) sees base, the interfaces
# and itself. Run by the build as `cmake -DROOT=<source dir> -DSTAMP=<file> -P CheckLayers.cmake`;
# the programs in app/, the tests and the benchmarks may include any layer.

# The header prefixes each folder's sources may include, as regular expressions.
set(interfaces "platform/[^/]+$")
set(allowed_base "base/")
set(allowed_platform "base/|${interfaces}")
set(allowed_operations "base/|${interfaces}|operations/")
set(allowed_file_dialog "base/|${interfaces}|file_dialog/")
set(allowed_window "base/|${interfaces}|operations/|file_dialog/|window/")

# The project's top-level folders: an include in angle brackets that starts with one of them
# names a header of the project as surely as a quoted one.
set(project_folders "base|platform|operations|file_dialog|window|app|tests|bench")

set(failures "")
foreach(layer base platform operations file_dialog window)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp
       ${ROOT}/${layer}/*.in)
  foreach(source IN LISTS sources)
    set(allowed "${allowed_${layer}}")
    if(source MATCHES "^platform/([^/]+)/")
      set(backend ${CMAKE_MATCH_1})
      set(allowed "base/|${interfaces}|platform/${backend}/")
      if(NOT backend STREQUAL "layout")
        string(APPEND allowed "|platform/layout/")
      endif()
      if(backend STREQUAL "gtk")
        string(APPEND allowed "|platform/posix/")
      endif()
    endif()
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">].*" "\\1\\2" quoted
                           "${line}")
      string(SUBSTRING "${quoted}" 0 1 form)
      string(SUBSTRING "${quoted}" 1 -1 header)
      # A header beside the source (no folder) is its own layer's; in angle brackets, only the
      # project's own folders are the project's headers (<sys/stat.h> is the system's).
      if(NOT header MATCHES "/" OR header MATCHES "^(${allowed})")
        continue()
      endif()
      if(form STREQUAL "<" AND NOT header MATCHES "^(${project_folders})/")
        continue()
      endif()
      if(form STREQUAL "<")
        string(APPEND failures "  ${source} includes <${header}>\n")
      else()
        string(APPEND failures "  ${source} includes \"${header}\"\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that point up or across the layers:\n${failures}")
endif()
file(TOUCH ${STAMP})
