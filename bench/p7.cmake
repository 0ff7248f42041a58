# P7 line control: finding and handling the frames of 16 modules.
orv_bench(p7 ${CMAKE_SOURCE_DIR}/bench/p7.cpp DEPS orv_k6)
