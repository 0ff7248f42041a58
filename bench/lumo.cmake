# Lumo: the ring buffer and DATAGET over loopback.
orv_bench(lumo ${CMAKE_CURRENT_SOURCE_DIR}/lumo.cpp DEPS orv_lumo)
