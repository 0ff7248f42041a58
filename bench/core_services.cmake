orv_bench(fifo ${CMAKE_SOURCE_DIR}/bench/fifo.cpp DEPS orv_core)
orv_bench(convert ${CMAKE_SOURCE_DIR}/bench/convert.cpp DEPS orv_core)
