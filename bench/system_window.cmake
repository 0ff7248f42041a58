# The system window's refreshes, offscreen: needs the Qt programs and the ui test kit's blocks.
if(TARGET orv_uitesting)
  orv_bench(system_window ${CMAKE_SOURCE_DIR}/bench/system_window.cpp DEPS orv_uitesting orv_ui)
endif()
