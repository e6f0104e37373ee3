# Copies the public headers into the include tree an application uses: DEST/korva/<folder>/.
# Run as `cmake -DSOURCE=<root> -DDEST=<dir> -DLIST=<file> -P StageHeaders.cmake`; LIST holds
# the public headers, one source-relative path a line.
#
# In the source tree headers include each other as "host/core/Object.h"; installed they are
# "korva/host/core/Object.h", so that korva's generic folder names cannot collide with an
# application's own and only <prefix>/include is on the include path. A private header
# (NAME_p.h) that a public one includes is part of what the compiler needs, not of the API:
# it is installed as korva/<folder>/detail/NAME.h. Private headers no public one reaches are
# not installed.
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${LIST}" public)
set(folders "")
foreach(h ${public})
  string(REGEX MATCH "^[^/]+" top "${h}")
  list(APPEND folders "${top}")
endforeach()
list(REMOVE_DUPLICATES folders)
string(JOIN "|" folder_alt ${folders})

# The installed path of a source-relative header.
function(installed_path rel out)
  if(rel MATCHES "^(.*/)?([^/]+)_p\\.h$")
    set(${out} "korva/${CMAKE_MATCH_1}detail/${CMAKE_MATCH_2}.h" PARENT_SCOPE)
  else()
    set(${out} "korva/${rel}" PARENT_SCOPE)
  endif()
endfunction()

set(todo ${public})
set(done "")
set(written "")
while(todo)
  list(POP_FRONT todo rel)
  if(rel IN_LIST done)
    continue()
  endif()
  list(APPEND done "${rel}")
  if(NOT EXISTS "${SOURCE}/${rel}")
    message(FATAL_ERROR "${rel}: included by a public header but not found")
  endif()
  file(READ "${SOURCE}/${rel}" text)
  # Every quoted include of a korva folder: follow private ones, rewrite all.
  string(REGEX MATCHALL "#include \"(${folder_alt})/[^\"]+\"" incs "${text}")
  foreach(inc ${incs})
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" target "${inc}")
    if(target MATCHES "_p\\.h$")
      list(APPEND todo "${target}")
    endif()
    installed_path("${target}" to)
    string(REPLACE "${inc}" "#include \"${to}\"" text "${text}")
  endforeach()
  installed_path("${rel}" to)
  set(out "${DEST}/${to}")
  # Unchanged files keep their time stamp, so nothing that includes them rebuilds.
  set(old "")
  if(EXISTS "${out}")
    file(READ "${out}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${out}" "${text}")
  endif()
  list(APPEND written "${out}")
endwhile()

# Headers removed from the source tree leave the staged tree too.
file(GLOB_RECURSE present "${DEST}/korva/*")
foreach(f ${present})
  if(NOT f IN_LIST written)
    file(REMOVE "${f}")
  endif()
endforeach()
