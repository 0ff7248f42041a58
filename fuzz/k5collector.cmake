orv_fuzz(k5_line_states ${CMAKE_CURRENT_SOURCE_DIR}/k5_line_states.cpp DEPS orv_k5)
