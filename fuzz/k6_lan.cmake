# The K6 LAN link: the datagram receiver, and the answers to the USB probes.
orv_fuzz(k6_mg ${CMAKE_SOURCE_DIR}/fuzz/k6_mg.cpp DEPS orv_k6)
orv_fuzz(k6_probe ${CMAKE_SOURCE_DIR}/fuzz/k6_probe.cpp DEPS orv_k6)
