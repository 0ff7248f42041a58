# The K6 reply stream: the decoder with its envelopes, sub-streams and audio slots, and the reply
# dispatch behind it.
orv_fuzz(k6_stream ${CMAKE_SOURCE_DIR}/fuzz/k6_stream.cpp DEPS orv_k6)
