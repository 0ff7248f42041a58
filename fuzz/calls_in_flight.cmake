# What a crash may leave behind: a local recording file cut anywhere, the call journal and the
# database spool.
orv_fuzz(recording_ring ${CMAKE_CURRENT_SOURCE_DIR}/recording_ring.cpp DEPS orv_billing)
orv_fuzz(call_journal ${CMAKE_CURRENT_SOURCE_DIR}/call_journal.cpp DEPS orv_server)
orv_fuzz(sql_spool ${CMAKE_CURRENT_SOURCE_DIR}/sql_spool.cpp DEPS orv_billing)
