# The monitor windows: the RAW decoder, and the SIP window's tick into a text of an hour's traffic.
if(TARGET orv_ui)
  orv_bench(ui_monitor ${CMAKE_SOURCE_DIR}/bench/ui_monitor.cpp DEPS orv_ui)
endif()
