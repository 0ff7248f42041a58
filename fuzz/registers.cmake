orv_fuzz(billing_rules ${CMAKE_CURRENT_SOURCE_DIR}/billing_rules.cpp DEPS orv_billing)
orv_fuzz(billing_day_names ${CMAKE_CURRENT_SOURCE_DIR}/billing_day_names.cpp DEPS orv_billing)
orv_fuzz(billing_register ${CMAKE_CURRENT_SOURCE_DIR}/billing_register.cpp DEPS orv_billing)
