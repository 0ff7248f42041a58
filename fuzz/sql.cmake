# Statement texts of the channel scripts (parameter markers) and caller numbers of the CTI link
# (the contact lookup).
orv_fuzz(sql_text ${CMAKE_SOURCE_DIR}/fuzz/sql_text.cpp DEPS orv_billing)
