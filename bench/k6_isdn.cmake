# The D-channel decoder: frames per second with the trace off, into the trace buffer, into files.
orv_bench(k6_isdn ${CMAKE_SOURCE_DIR}/bench/k6_isdn.cpp DEPS orv_k6)
