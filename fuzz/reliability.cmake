# Settings files with their store copies, as every record's loader takes them.
orv_fuzz(settings_store ${CMAKE_CURRENT_SOURCE_DIR}/settings_store.cpp
  DEPS orv_core orv_k5 orv_lumo)
# Lumo's TCP source: the exchange's login dialogue and its data.
orv_fuzz(lumo_tcp_source ${CMAKE_CURRENT_SOURCE_DIR}/lumo_tcp_source.cpp DEPS orv_lumo)
# The K5 link's answers over the serial line and modem, over TCP (network recorders, Lumo, the IP
# module's page) and over UDP (the module finder); their waits step the shared manual clock.
if(TARGET orv_testsupport)
  orv_fuzz(k5_serial ${CMAKE_CURRENT_SOURCE_DIR}/k5_serial.cpp DEPS orv_k5 orv_testsupport)
  orv_fuzz(k5_net ${CMAKE_CURRENT_SOURCE_DIR}/k5_net.cpp DEPS orv_k5 orv_testsupport)
  orv_fuzz(k5_udp ${CMAKE_CURRENT_SOURCE_DIR}/k5_udp.cpp DEPS orv_k5 orv_testsupport)
endif()
