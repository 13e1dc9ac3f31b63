# Gives a library an include folder of its own in the build tree, holding only a link to the folder
# that declares it, so that its users write "<prefix>/Header.h" and see nothing else of the source
# tree. ORVEX_SCOPE may be INTERFACE for header-only libraries; it is PUBLIC otherwise. HEADERS
# links only the headers named, for a library that shares its folder with a higher one: its users
# then cannot reach the other's headers.
function(orvex_include_root target prefix)
  cmake_parse_arguments(R "" "SCOPE" "HEADERS" ${ARGN})
  if(NOT R_SCOPE)
    set(R_SCOPE PUBLIC)
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  if(R_HEADERS)
    file(MAKE_DIRECTORY ${root}/${prefix})
    foreach(header IN LISTS R_HEADERS)
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${prefix}/${header} SYMBOLIC)
    endforeach()
  else()
    cmake_path(GET prefix PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${prefix} SYMBOLIC)
  endif()
  target_include_directories(${target} ${R_SCOPE} ${root})
endfunction()
