# Debian's nlohmann/json for the cross-build: the header-only library without /usr/include on
# the include path, where the host's C library headers would shadow MinGW's.
# scripts/windows.sh links PULVANE_HOST_HEADERS/nlohmann to /usr/include/nlohmann.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${PULVANE_HOST_HEADERS}")
endif()
set(nlohmann_json_FOUND TRUE)
