orv_bench(k5records ${CMAKE_SOURCE_DIR}/bench/k5records.cpp DEPS orv_k5)
