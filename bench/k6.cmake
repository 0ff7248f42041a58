# The K6 reply stream: decoding and per-channel demultiplexing of a unit's full audio stream.
orv_bench(k6_stream ${CMAKE_SOURCE_DIR}/bench/k6_stream.cpp DEPS orv_k6)
# The whole audio path of 256 channels: decoder, dispatch and the supervisor's handlers, with
# spandsp's DTMF and caller-ID signals as the line's content.
find_library(SPANDSP_LIBRARY spandsp)
if(SPANDSP_LIBRARY)
  orv_bench(k6_audio ${CMAKE_SOURCE_DIR}/bench/k6_audio.cpp DEPS orv_k6 orv_testsupport ${SPANDSP_LIBRARY})
endif()
