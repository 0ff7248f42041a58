orv_fuzz(upgrade ${CMAKE_SOURCE_DIR}/fuzz/upgrade.cpp DEPS orv_core)
