# Fails when a file includes a layer it may not use, reaches a header through a relative or
# absolute path, or, in the standard-library-only layers, includes anything but the standard
# library. Run as: cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
#
# The build enforces the same directions (a target sees only the include roots of the layers it
# links); this check also catches what the compiler would accept: "../core/x.h", a Qt or system
# header in the simulation, a layer folder reached from a file that happens to link it.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "Give the tree to check: -DSOURCE_DIR=<folder>")
endif()

# What each folder may include with "<folder>/<name>.h", itself included. The README's
# architecture table says the same in words.
set(allowed_core core)
set(allowed_results core results)
set(allowed_files core files)
# toolkit: the window's saving goes through the files' safe writer.
set(allowed_toolkit files toolkit)
set(allowed_graphics core results toolkit graphics)
set(allowed_params core results toolkit params)
set(allowed_app core results files toolkit graphics params app)
set(allowed_tools core results files toolkit graphics params app tools)
# The simulation and its pure halves: the standard library only (and the compiler's SSE2
# intrinsics, which the arctangent uses).
set(standard_library_only core results files)
set(compiler_headers emmintrin.h)
# The files' safe writer needs the POSIX calls the standard library lacks: a temporary file
# created exclusively and never through a link, and no wait on a FIFO.
set(posix_headers_files fcntl.h sys/stat.h unistd.h)

set(faults)
foreach(folder core results files toolkit graphics params app tools)
  file(GLOB files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp
       ${SOURCE_DIR}/${folder}/*.inc)
  foreach(path IN LISTS files)
    file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH name ${SOURCE_DIR} ${path})
    foreach(line IN LISTS lines)
      if(line MATCHES "\"([^\"]*)\"")
        set(header ${CMAKE_MATCH_1})
        if(header MATCHES "^([a-z_]+)/[A-Za-z0-9_]+\\.(h|inc)$")
          if(NOT CMAKE_MATCH_1 IN_LIST allowed_${folder})
            list(JOIN allowed_${folder} ", " may)
            list(APPEND faults "${name}: includes \"${header}\" (${folder}/ may use ${may})")
          endif()
        else()
          list(APPEND faults "${name}: includes \"${header}\" (write \"<folder>/<name>.h\")")
        endif()
      elseif(line MATCHES "<([^>]*)>" AND folder IN_LIST standard_library_only)
        set(header ${CMAKE_MATCH_1})
        if(NOT header MATCHES "^[a-z_]+$" AND NOT header IN_LIST compiler_headers
           AND NOT header IN_LIST posix_headers_${folder})
          list(APPEND faults "${name}: includes <${header}> (${folder}/ uses the standard library only)")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes the wrong way:\n  ${text}")
endif()
message(STATUS "Every include points the right way")
