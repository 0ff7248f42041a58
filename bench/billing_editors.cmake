# The billing editors on the offscreen platform: sorting and saving a full prefix table, and the
# configuration dialog's refresh of its 581 rows. Needs the Qt programs and the ui test kit.
if(TARGET orv_uitesting)
  orv_bench(billing_editors ${CMAKE_SOURCE_DIR}/bench/billing_editors.cpp DEPS orv_uitesting orv_ui)
endif()
