# The group and day-file commands: the group collection over full tables, the day listing over
# three years of day files, slice downloads and the register lock they hold.
if(TARGET orv_testsupport)
  orv_bench(client_families ${CMAKE_SOURCE_DIR}/bench/client_families.cpp DEPS orv_server orv_testsupport)
endif()
