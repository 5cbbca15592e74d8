# nlohmann/json in the mingw-w64 cross build: the library is header-only, so
# the host's copy serves, through a folder that exposes nothing else of the
# host's /usr/include (whose C headers must not shadow mingw-w64's).
set(_velmora_json_include ${CMAKE_BINARY_DIR}/cross-include)
if(NOT EXISTS ${_velmora_json_include}/nlohmann)
  file(MAKE_DIRECTORY ${_velmora_json_include})
  file(CREATE_LINK /usr/include/nlohmann ${_velmora_json_include}/nlohmann SYMBOLIC)
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_velmora_json_include})
endif()
