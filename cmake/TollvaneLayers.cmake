# The layers of the code base, enforced by the include path.
#
# Sources include each other as "<folder>/<file>.h". Each library publishes
# only its own folder, through a folder of the build tree that holds nothing
# but a link to it; a library sees the folders of the libraries it links and no
# others. So crypto/ cannot include generator/, and the core cannot include
# cli/, app/ or Qt: such an include is not found and the build stops.
#
#   platform  <-  crypto  <-  generator  <-  cli, app
function(tollvane_publish_headers target folder)
  set(root "${PROJECT_BINARY_DIR}/include/${folder}")
  file(MAKE_DIRECTORY "${root}")
  if(NOT EXISTS "${root}/${folder}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
