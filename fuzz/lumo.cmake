# Lumo: the line protocol as a session sees it, the configuration record with the access side
# file, and the command line.
orv_fuzz(lumo_session ${CMAKE_CURRENT_SOURCE_DIR}/lumo_session.cpp DEPS orv_lumo)
orv_fuzz(lumo_cnf ${CMAKE_CURRENT_SOURCE_DIR}/lumo_cnf.cpp DEPS orv_lumo)
orv_fuzz(lumo_args ${CMAKE_CURRENT_SOURCE_DIR}/lumo_args.cpp DEPS orv_lumo)
