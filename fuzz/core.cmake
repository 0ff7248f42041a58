orv_fuzz(zip_reader ${CMAKE_CURRENT_SOURCE_DIR}/zip_reader.cpp DEPS orv_core)
