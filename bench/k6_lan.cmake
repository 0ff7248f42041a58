# The K6 LAN link: the datagram layer on loopback, and whole units against the simulated unit's
# LAN side.
orv_bench(k6_lan ${CMAKE_SOURCE_DIR}/bench/k6_lan.cpp DEPS orv_k6 orv_peers)
