# The recording layer: 256 channels finishing at once, the table insert, built prompt files.
orv_bench(k6_recording ${CMAKE_SOURCE_DIR}/bench/k6_recording.cpp DEPS orv_k6)
