# Debian's CLI11 for the cross-build, as nlohmann_jsonConfig.cmake beside it does.
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${PULVANE_HOST_HEADERS}")
endif()
set(CLI11_FOUND TRUE)
