# Which libraries each folder's code may include: the project's layers, in
# one table. A file is held to the first row whose pattern (a regular
# expression) matches its path from the repository root; it may include the
# files of its own library (host/<library>, support/<library>,
# modules/<module>, else its top folder) and of the folders its row names, and any header
# of the system or of a package (<...>). Everything else is a fault that
# tests/include_graph_check.cmake reports, as is an include not written from
# the repository root. The libraries link along the same rows (each
# folder's CMakeLists.txt).
set(include_graph
  # The bottom: the module ABI, and the support libraries under everything.
  "^abi/                              :"
  "^support/text/                     :"
  "^support/json/                     : support/text"
  "^support/units/                    :"
  "^support/bitmaps/                  : support/text"
  # The module side: what every module links, and the gauges themselves.
  "^framework/                        : abi"
  "^modules/[^/]+/[^/]*test[^/]*$     : modules/engine_display_common tests host support art framework abi"
  "^modules/[^/]+/[^/]*art[^/]*$      : modules/engine_display_common art support/bitmaps support/text"
  "^modules/                          : modules/engine_display_common framework abi"
  # Painting the modules' bitmaps at build time.
  "^art/                              : support/bitmaps support/text"
  # The host, from the bottom up.
  "^host/core/                        : abi support/text support/json"
  "^host/drawing/                     : host/core abi support/bitmaps support/text support/json"
  "^host/flight_files/                : host/core support/units support/json support/text"
  "^host/aircraft/                    : host/flight_files host/core support/units support/text"
  "^host/sources/                     : host/aircraft host/flight_files host/core"
  "^host/flightgear/                  : host/sources host/core support/text support/json"
  "^host/scenario/                    : host/aircraft host/flight_files host/core support/text support/json"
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
