# Makes the content folders of the program folder mirror the source content: copies every content
# file whose text differs, and removes what no longer belongs there. A file left behind would be
# served as a page, and a lesson source left behind would be converted again over a newer page.
#
# Run as: cmake -DSOURCE_DIR=<content> -DAPP_DIR=<program folder> -DFILES=<list file>
#               -DGENERATED=<list file> -DMIRRORED=<state file> -P MirrorContent.cmake
# FILES lists the content files and GENERATED the pages the build converts from them, one path a
# line relative to both folders. Inside a folder of the content (for example "common/") everything
# else is removed. At the top of the program folder, beside the executables and the settings the
# programs write, only the content files of an earlier run (noted in MIRRORED) are removed.

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${FILES}" content_files)
set(generated_files)
if(EXISTS "${GENERATED}")
  file(STRINGS "${GENERATED}" generated_files)
endif()
set(kept ${content_files} ${generated_files})

foreach(file IN LISTS content_files)
  get_filename_component(folder "${APP_DIR}/${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${SOURCE_DIR}/${file}" "${APP_DIR}/${file}" ONLY_IF_DIFFERENT)
endforeach()

# Content files of the last run that are gone from the source.
if(EXISTS "${MIRRORED}")
  file(STRINGS "${MIRRORED}" mirrored_before)
  foreach(file IN LISTS mirrored_before)
    if(NOT file IN_LIST kept)
      file(REMOVE "${APP_DIR}/${file}")
    endif()
  endforeach()
endif()

# Everything else inside the content's own folders.
set(folders)
foreach(file IN LISTS content_files)
  if(file MATCHES "^([^/]+)/")
    list(APPEND folders "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE "${APP_DIR}" "${APP_DIR}/${folder}/*")
  foreach(file IN LISTS present)
    if(NOT file IN_LIST kept)
      message(STATUS "Removing ${file}: it is no longer part of the content")
      file(REMOVE "${APP_DIR}/${file}")
    endif()
  endforeach()
  # Folders left empty go as well, the deepest first.
  file(GLOB_RECURSE subfolders LIST_DIRECTORIES true RELATIVE "${APP_DIR}" "${APP_DIR}/${folder}/*")
  list(SORT subfolders ORDER DESCENDING)
  foreach(subfolder IN LISTS subfolders)
    if(IS_DIRECTORY "${APP_DIR}/${subfolder}")
      file(GLOB entries "${APP_DIR}/${subfolder}/*")
      if(NOT entries)
        file(REMOVE_RECURSE "${APP_DIR}/${subfolder}")
      endif()
    endif()
  endforeach()
endforeach()

string(REPLACE ";" "\n" mirrored "${content_files}")
file(WRITE "${MIRRORED}" "${mirrored}\n")
