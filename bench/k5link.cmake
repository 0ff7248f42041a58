orv_bench(k5link ${CMAKE_SOURCE_DIR}/bench/k5link.cpp DEPS orv_k5 orv_peers)
