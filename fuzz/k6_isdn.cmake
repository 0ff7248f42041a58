# The ISDN D-channel decoder: LAPD frames, TEI management and Q.931 messages, through the call
# tables and the recording channels they drive.
orv_fuzz(k6_lapd ${CMAKE_CURRENT_SOURCE_DIR}/k6_lapd.cpp DEPS orv_k6 orv_testsupport)
