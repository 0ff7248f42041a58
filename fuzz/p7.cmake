# P7 line control: the driver's replies and the frame finder with the frame handling behind it.
orv_fuzz(p7 ${CMAKE_SOURCE_DIR}/fuzz/p7.cpp DEPS orv_k6 orv_testsupport)
