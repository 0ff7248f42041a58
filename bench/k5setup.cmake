# The K5 setup dialog, offscreen, against the simulated recorder on a pseudo-terminal.
if(TARGET orv_uitesting)
  orv_bench(k5setup ${CMAKE_SOURCE_DIR}/bench/k5setup.cpp DEPS orv_uitesting orv_ui orv_peers orv_testsupport)
endif()
