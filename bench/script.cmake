orv_bench(script ${CMAKE_SOURCE_DIR}/bench/script.cpp DEPS orv_cti)
