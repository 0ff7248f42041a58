orv_bench(state_blocks ${CMAKE_SOURCE_DIR}/bench/state_blocks.cpp DEPS orv_core)
