# Which libraries each folder's code may include: the project's layers, in
# one table. A file is held to the first row whose pattern (a regular
# expression) matches its path from the repository root; it may include the
# files of its own library (host/<library>, support/<library>,
# modules/<module>, else its top folder) and of the folders its row names, and any header
# of the system or of a package (<...>). Everything else is a fault that
# tests/include_graph_check.cmake reports, as is an include not written from
# the repository root. The libraries link along the same rows: the
# configuration stops at a library that links one its row does not name
# (check_link_graph below).
set(include_graph
  # The bottom: the module ABI, and the support libraries under everything.
  "^abi/                              :"
  "^support/text/                     :"
  "^support/json/                     : support/text"
  "^support/units/                    :"
  "^support/files/                    :"
  "^support/bitmaps/                  : support/text support/files"
  # The module side: what every module links, and the gauges themselves.
  "^framework/                        : abi"
  "^modules/[^/]+/[^/]*test[^/]*$     : modules/engine_display_common tests host support art framework abi"
  "^modules/[^/]+/[^/]*art[^/]*$      : modules/engine_display_common art support/bitmaps support/text"
  "^modules/                          : modules/engine_display_common framework abi"
  # Painting the modules' bitmaps at build time.
  "^art/                              : support/bitmaps support/text"
  # The host, from the bottom up.
  "^host/core/                        : abi support/text support/json support/files"
  "^host/drawing/                     : host/core abi support/bitmaps support/text support/json"
  "^host/flight_files/                : host/core support/units support/json support/text support/files"
  "^host/aircraft/                    : host/flight_files host/core support/units support/text"
  "^host/sources/                     : host/aircraft host/flight_files host/core"
  "^host/flightgear/                  : host/sources host/core support/units support/text support/json"
  "^host/scenario/                    : host/sources host/aircraft host/flight_files host/core support/text support/json support/files"
  "^host/live/                        : host/drawing host/sources host/flight_files host/core support/text support/json"
  # On top of the host: the command, the benchmarks, the fuzz targets, the
  # tests. The command and the benchmarks time the framework's formatting.
  "^cli/                              : host support framework abi"
  "^bench/                            : host support framework abi"
  "^fuzz/                             : host support abi"
  "^tests/                            : tests fuzz host support art framework abi"
  # The sanitizer build's leak suppressions.
  "^cmake/                            :")

# The top folders that hold the project's code: an include that starts with
# one of them is the project's own.
set(include_graph_roots abi support framework modules art host cli bench fuzz tests cmake)

# The row of `path`: sets `out` to the folders it may include, or to NO-ROW
# for a path no row covers.
function(allowed_for path out)
  foreach(row ${include_graph})
    string(REGEX MATCH "^([^ :]+) *:(.*)$" matched "${row}")
    set(pattern "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" folders)
    if(path MATCHES "${pattern}")
      separate_arguments(folders)
      set(${out} "${folders}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "NO-ROW" PARENT_SCOPE)
endfunction()

# The folder of the library `path` belongs to: host/<library>,
# support/<library> or modules/<module>, else its top folder.
function(own_library_for path out)
  string(REGEX MATCH "^(host|support|modules)/[^/]+" own "${path}")
  if(NOT own)
    string(REGEX MATCH "^[^/]+" own "${path}")
  endif()
  set(${out} "${own}" PARENT_SCOPE)
endfunction()

# Whether `folder` lies in `own` or in one of the folders of `allowed`.
function(folder_allowed folder own allowed out)
  foreach(prefix ${own} ${allowed})
    if(folder STREQUAL prefix OR folder MATCHES "^${prefix}/")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Stops the configuration at a library among `targets` that links a library
# of the project its row of the table does not allow. A library is held to
# the row of its first source file (the row of its folder when it has none).
function(check_link_graph)
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|MODULE|INTERFACE)_LIBRARY$")
      continue()
    endif()
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    get_target_property(sources ${target} SOURCES)
    set(path "${folder}/")
    if(sources AND NOT type STREQUAL "INTERFACE_LIBRARY")
      list(GET sources 0 first)
      if(NOT IS_ABSOLUTE "${first}")
        set(first "${PROJECT_SOURCE_DIR}/${folder}/${first}")
      endif()
      file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${first})
    endif()
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    set(linked "")
    foreach(item ${links} ${interface_links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(TARGET ${item})
        get_target_property(imported ${item} IMPORTED)
        if(NOT imported)
          list(APPEND linked ${item})
        endif()
      endif()
    endforeach()
    if(NOT linked)
      continue()
    endif()
    allowed_for("${path}" allowed)
    own_library_for("${path}" own)
    foreach(dependency ${linked})
      get_target_property(dependency_folder ${dependency} SOURCE_DIR)
      file(RELATIVE_PATH dependency_folder ${PROJECT_SOURCE_DIR} ${dependency_folder})
      folder_allowed("${dependency_folder}" "${own}" "${allowed}" permitted)
      if(NOT permitted)
        message(FATAL_ERROR "${target} (${folder}) links ${dependency} (${dependency_folder}), "
                            "which the include table of cmake/include_graph.cmake does not allow")
      endif()
    endforeach()
  endforeach()
endfunction()
