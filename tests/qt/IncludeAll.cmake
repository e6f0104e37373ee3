# Writes OUT, a list of #include lines for every public header as an application names it
# (<korva/...>). Run as `cmake -DLIST=<file> -DOUT=<file> -P IncludeAll.cmake`; LIST holds
# the public headers, one source-relative path a line. OUT is rewritten only when it
# changes, so that a build that staged nothing new compiles nothing again.
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${LIST}" headers)
set(text "// Every public header, from ${LIST}.\n")
foreach(h ${headers})
  string(APPEND text "#include <korva/${h}>\n")
endforeach()
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
