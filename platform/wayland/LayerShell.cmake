# Overlays as layer-shell surfaces (reminder popups, the switch-back button) on a Wayland connection of
# their own. The layer-shell XML is kept in protocols/ (Debian 12 ships it only in a Rust source
# package); it refers to xdg-shell's popups, whose XML comes from the wayland-protocols package.
# wayland-scanner turns both into C at build time.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::WAYLAND_CLIENT)
  pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
endif()
pkg_get_variable(KVF_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT KVF_WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-protocols is missing (scripts/install-deps.sh installs it)")
endif()
if(NOT WAYLAND_SCANNER)
  pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
endif()
if(NOT WAYLAND_SCANNER)
  find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
endif()

set(layer_generated ${CMAKE_CURRENT_BINARY_DIR}/layer-shell-protocols)
file(MAKE_DIRECTORY ${layer_generated})
set(layer_protocol_sources)
foreach(xml ${CMAKE_CURRENT_SOURCE_DIR}/protocols/wlr-layer-shell-unstable-v1.xml
            ${KVF_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml)
  get_filename_component(protocol ${xml} NAME_WE)
  add_custom_command(OUTPUT ${layer_generated}/${protocol}-client.h
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${layer_generated}/${protocol}-client.h
    DEPENDS ${xml} VERBATIM)
  add_custom_command(OUTPUT ${layer_generated}/${protocol}.c
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${layer_generated}/${protocol}.c
    DEPENDS ${xml} VERBATIM)
  list(APPEND layer_protocol_sources ${layer_generated}/${protocol}-client.h ${layer_generated}/${protocol}.c)
endforeach()

# The generated C, compiled without the project's warnings (it is not our code).
add_library(kvf_layer_shell_protocols STATIC ${layer_protocol_sources})
target_include_directories(kvf_layer_shell_protocols PUBLIC ${layer_generated})
target_link_libraries(kvf_layer_shell_protocols PUBLIC PkgConfig::WAYLAND_CLIENT)
set_target_properties(kvf_layer_shell_protocols PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(kvf_platform_layershell LayerShellOverlays.cpp LayerShellOverlays.h)
target_link_libraries(kvf_platform_layershell PUBLIC kvf_platform_api
  PRIVATE kvf_layer_shell_protocols kvf_platform_qt Qt6::Gui Qt6::Widgets)
kvf_warnings(kvf_platform_layershell)
