korva_fuzz(png SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_loader.cpp LIBS korva_host_graphics)
