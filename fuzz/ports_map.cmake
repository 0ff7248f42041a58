# The port map (ports.map in the data folder).
orv_fuzz(ports_map ${CMAKE_SOURCE_DIR}/fuzz/ports_map.cpp DEPS orv_platform)
