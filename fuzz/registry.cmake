# The REGEDIT4 reader of the registry store.
korva_fuzz(registry SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry.cpp LIBS korva_host_sys)
