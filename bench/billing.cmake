orv_bench(billing ${CMAKE_SOURCE_DIR}/bench/billing.cpp DEPS orv_billing)
