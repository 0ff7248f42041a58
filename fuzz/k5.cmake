orv_fuzz(k5_config ${CMAKE_SOURCE_DIR}/fuzz/k5_config.cpp DEPS orv_k5)
