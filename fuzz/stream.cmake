# The form-file reader: parsing, reading into new and existing components, and the
# round trip of whatever it accepts, over the test classes, the host's forms and
# controls and, where it is built, the data server library's classes (loaded even though
# no symbol of it is used, so that its tables are registered).
korva_fuzz(stream
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_reader.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../tests/stream/StreamTestClasses.cpp
  LIBS korva_host_stream)
if(TARGET KORVAServer_R40)
  target_link_libraries(fuzz_stream PRIVATE KORVAServer_R40)
  target_link_options(fuzz_stream PRIVATE -Wl,--no-as-needed)
endif()
