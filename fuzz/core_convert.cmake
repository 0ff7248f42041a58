orv_fuzz(convert ${CMAKE_SOURCE_DIR}/fuzz/convert.cpp DEPS orv_core)
