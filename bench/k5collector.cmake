orv_bench(k5collector ${CMAKE_SOURCE_DIR}/bench/k5collector.cpp DEPS orv_k5 orv_peers orv_testsupport)
