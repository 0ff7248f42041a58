# The system window's channel copy and SIP list paste, offscreen: needs the ui test kit's blocks.
if(TARGET orv_uitesting)
  orv_bench(system_window_lists ${CMAKE_SOURCE_DIR}/bench/system_window_lists.cpp DEPS orv_uitesting orv_ui)
endif()
