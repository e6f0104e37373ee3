# The form-file reader: parsing, reading into new and existing components, and the
# round trip of whatever it accepts.
korva_fuzz(stream
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_reader.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../tests/stream/StreamTestClasses.cpp
  LIBS korva_host_stream)
