# The server's timers, status report and monitor feeds.
if(TARGET orv_testsupport)
  orv_bench(server_timers ${CMAKE_SOURCE_DIR}/bench/server_timers.cpp DEPS orv_server orv_testsupport)
endif()
