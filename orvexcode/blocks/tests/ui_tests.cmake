# Tests of the Qt panel, frame and window, on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)
orvex_test(orvexcode_blocks_ui_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BlockCodingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FmBlockCodingTest.cpp
  LIBS orvexcode_blocks_ui foundation_guitestsupport foundation_testsupport Qt6::Test
  # The window tests write a language file and block files into the program folder.
  RESOURCE_LOCK program_folder_files)
