orv_fuzz(script_lines ${CMAKE_SOURCE_DIR}/fuzz/script_lines.cpp DEPS orv_core)
