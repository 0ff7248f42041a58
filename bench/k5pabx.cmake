# The PABX page, the PABX definitions and the SMDR terminal of the K5 setup dialog, offscreen.
if(TARGET orv_uitesting)
  orv_bench(k5pabx ${CMAKE_SOURCE_DIR}/bench/k5pabx.cpp DEPS orv_uitesting orv_ui orv_testsupport)
endif()
