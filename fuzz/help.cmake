# The help configuration files the installer reads and rewrites.
korva_fuzz(help SOURCES ${CMAKE_CURRENT_LIST_DIR}/help.cpp LIBS korva_instext_unit)
