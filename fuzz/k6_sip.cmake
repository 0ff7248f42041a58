# The SIP decoder of a K6 unit: SIP messages, RTP packets of assigned lines and lost-stream reports
# in any order, with time passing between them.
orv_fuzz(k6_sip ${CMAKE_CURRENT_SOURCE_DIR}/k6_sip.cpp DEPS orv_k6 orv_testsupport)
