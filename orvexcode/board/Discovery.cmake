# Port discovery, driver installation and UDP messaging (standalone Asio, header-only). Driver
# installation goes through the driver program's own rule library, so both start the same installer.
target_sources(orvexcode_board PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OrvexBoard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortCaptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UDPSocket.cpp
)
target_link_libraries(orvexcode_board PUBLIC driver_installer)

if(ORVEX_BUILD_TESTS)
  orvex_test(board_discovery_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/OrvexBoardTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/PortCaptionsTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/UDPSocketTest.cpp
    LIBS orvexcode_board foundation_testsupport)
endif()
