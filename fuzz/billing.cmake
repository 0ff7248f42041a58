orv_fuzz(billing_prx ${CMAKE_CURRENT_SOURCE_DIR}/billing_prx.cpp DEPS orv_billing)
orv_fuzz(billing_cli ${CMAKE_CURRENT_SOURCE_DIR}/billing_cli.cpp DEPS orv_billing)
orv_fuzz(billing_swx ${CMAKE_CURRENT_SOURCE_DIR}/billing_swx.cpp DEPS orv_billing)
orv_fuzz(billing_trf ${CMAKE_CURRENT_SOURCE_DIR}/billing_trf.cpp DEPS orv_billing)
