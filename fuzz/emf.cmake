# The EMF reader: loading checks every record, then the picture is played onto a bitmap.
korva_fuzz(emf SOURCES ${CMAKE_CURRENT_LIST_DIR}/emf_reader.cpp LIBS korva_host_graphics)
