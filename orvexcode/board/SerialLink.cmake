# The serial link, the output parser and the library updater (included by CMakeLists.txt).
target_sources(orvexcode_board PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PromptInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Serial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialLineParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialPort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Utf8Decoder.cpp
)

if(ORVEX_BUILD_TESTS)
  orvex_test(board_serial_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/PromptInputTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/SerialLineParserTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/SerialLockTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/SerialUnitTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/UpdateControlTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/Utf8DecoderTest.cpp
    LIBS orvexcode_board foundation_testsupport util
    RESOURCE_LOCK board_editor_slots)
endif()

# The serial link against the simulated board (boardsim), which scripts/setup.sh installs.
if(ORVEX_BUILD_TESTS)
  orvex_test(board_serial_board_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/SerialBoardTest.cpp
    LIBS orvexcode_board foundation_testsupport
    RESOURCE_LOCK board_editor_slots)
  target_compile_definitions(board_serial_board_tests PRIVATE ORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
