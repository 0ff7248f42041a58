# The K6 reply stream: decoding and per-channel demultiplexing of a unit's full audio stream.
orv_bench(k6_stream ${CMAKE_SOURCE_DIR}/bench/k6_stream.cpp DEPS orv_k6)
