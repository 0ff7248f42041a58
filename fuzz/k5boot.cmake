orv_fuzz(k5boot ${CMAKE_CURRENT_SOURCE_DIR}/k5boot.cpp DEPS orv_k5 orv_peers orv_testsupport)
