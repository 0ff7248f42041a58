orv_fuzz(k5link ${CMAKE_CURRENT_SOURCE_DIR}/k5link.cpp DEPS orv_k5 orv_peers orv_testsupport)
