# The SIP decoder: RTP packets through the window and mixing, SIP messages through the line search.
orv_bench(k6_sip ${CMAKE_SOURCE_DIR}/bench/k6_sip.cpp DEPS orv_k6)
