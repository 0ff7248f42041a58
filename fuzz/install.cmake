# The installer: its payload as the installer finds it in its own file (header, catalogue, file
# streams), every catalogue line taken apart and extracted.
orv_fuzz(install_payload ${CMAKE_CURRENT_SOURCE_DIR}/install_payload.cpp DEPS orv_install)
