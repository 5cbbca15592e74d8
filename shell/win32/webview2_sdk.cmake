# The system web view's SDK (headers and the loader DLL) from its NuGet
# package, restored at configure time into the build folder with the dotnet
# CLI. Never committed; the version is pinned here.
set(VELMORA_WEBVIEW2_VERSION 1.0.4314.35 CACHE STRING "Version of the Microsoft.Web.WebView2 package")

set(_sdk_root ${CMAKE_BINARY_DIR}/webview2-sdk)
set(_package ${_sdk_root}/packages/microsoft.web.webview2/${VELMORA_WEBVIEW2_VERSION})
set(VELMORA_WEBVIEW2_DIR ${_package}/build/native CACHE INTERNAL "The restored SDK: include/ and x64/")

if(NOT EXISTS ${VELMORA_WEBVIEW2_DIR}/include/WebView2.h OR NOT EXISTS ${VELMORA_WEBVIEW2_DIR}/x64/WebView2Loader.dll)
  find_program(VELMORA_DOTNET dotnet)
  if(NOT VELMORA_DOTNET)
    message(FATAL_ERROR "The dotnet CLI is needed to restore the WebView2 SDK package")
  endif()
  execute_process(COMMAND ${VELMORA_DOTNET} --version OUTPUT_VARIABLE _dotnet_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0 OR NOT _dotnet_version MATCHES "^([0-9]+)\\.")
    message(FATAL_ERROR "dotnet --version failed: ${_dotnet_version}")
  endif()
  # A project that only downloads the package: nothing is built from it, and
  # it needs a target framework that the installed SDK knows.
  file(WRITE ${_sdk_root}/restore.csproj
"<Project Sdk=\"Microsoft.NET.Sdk\">
  <PropertyGroup><TargetFramework>net${CMAKE_MATCH_1}.0</TargetFramework></PropertyGroup>
  <ItemGroup><PackageDownload Include=\"Microsoft.Web.WebView2\" Version=\"[${VELMORA_WEBVIEW2_VERSION}]\" /></ItemGroup>
</Project>
")
  message(STATUS "Restoring Microsoft.Web.WebView2 ${VELMORA_WEBVIEW2_VERSION}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
            ${VELMORA_DOTNET} restore ${_sdk_root}/restore.csproj --packages ${_sdk_root}/packages
    WORKING_DIRECTORY ${_sdk_root}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0 OR NOT EXISTS ${VELMORA_WEBVIEW2_DIR}/include/WebView2.h)
    message(FATAL_ERROR "Restoring Microsoft.Web.WebView2 ${VELMORA_WEBVIEW2_VERSION} failed:\n${_out}")
  endif()
endif()

# The SDK header includes "EventToken.h"; mingw-w64 spells it in lower case.
set(_compat ${_sdk_root}/compat)
file(WRITE ${_compat}/EventToken.h "#include <eventtoken.h>\n")

add_library(velmora_webview2 INTERFACE)
target_include_directories(velmora_webview2 SYSTEM INTERFACE ${_compat} ${VELMORA_WEBVIEW2_DIR}/include)
# The loader DLL is not linked: the program loads it at run time by its full
# path beside the executable (system_library.hpp), never by the search order.
set(VELMORA_WEBVIEW2_LOADER ${VELMORA_WEBVIEW2_DIR}/x64/WebView2Loader.dll)
