# Gives a library an include folder of its own in the build tree, holding only a link to the folder
# that declares it, so that its users write "<prefix>/Header.h" and see nothing else of the source
# tree. ORVEX_SCOPE may be INTERFACE for header-only libraries; it is PUBLIC otherwise.
function(orvex_include_root target prefix)
  cmake_parse_arguments(R "" "SCOPE" "" ${ARGN})
  if(NOT R_SCOPE)
    set(R_SCOPE PUBLIC)
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  cmake_path(GET prefix PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${prefix} SYMBOLIC)
  target_include_directories(${target} ${R_SCOPE} ${root})
endfunction()
