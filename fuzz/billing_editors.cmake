# The billing editors' decoders of outside text and files, built from their Qt-free units alone:
# the clipboard text a paste splits and applies, and the table images a load shows.
orv_fuzz(billing_paste ${CMAKE_CURRENT_SOURCE_DIR}/billing_paste.cpp DEPS orv_core)
target_sources(fuzz_billing_paste PRIVATE ${CMAKE_SOURCE_DIR}/ui/billing/UGridCells.cpp)
orv_fuzz(billing_editor_load ${CMAKE_CURRENT_SOURCE_DIR}/billing_editor_load.cpp DEPS orv_billing)
target_sources(fuzz_billing_editor_load PRIVATE ${CMAKE_SOURCE_DIR}/ui/billing/UTableImages.cpp)
