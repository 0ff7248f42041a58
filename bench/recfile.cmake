orv_bench(recfile ${CMAKE_SOURCE_DIR}/bench/recfile.cpp DEPS orv_core)
