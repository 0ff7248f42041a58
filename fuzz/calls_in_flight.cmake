# What a crash may leave behind: a local recording file cut anywhere, and the call journal.
orv_fuzz(recording_ring ${CMAKE_CURRENT_SOURCE_DIR}/recording_ring.cpp DEPS orv_billing)
orv_fuzz(call_journal ${CMAKE_CURRENT_SOURCE_DIR}/call_journal.cpp DEPS orv_server)
