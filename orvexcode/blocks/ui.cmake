# The Qt panel, frame and window of block coding (included by CMakeLists.txt when the GUI is built).
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(orvexcode_blocks_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BlockCoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoardCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FmBlockCoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrBlockCoding.cpp
)
target_include_directories(orvexcode_blocks_ui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orvexcode_blocks_ui PUBLIC orvexcode_blocks_model foundation_gui orvexcode_settings Qt6::Widgets)
orvex_warnings(orvexcode_blocks_ui)
# Running and stopping go to the serial link when the board link is part of the build.
if(TARGET orvexcode_board)
  target_link_libraries(orvexcode_blocks_ui PRIVATE orvexcode_board)
  target_compile_definitions(orvexcode_blocks_ui PRIVATE ORVEX_HAVE_BOARD_LINK)
endif()

# The toolbar strips and block icons, made by artwork/make_artwork.py.
qt_add_resources(orvexcode_blocks_ui "blocks_images"
  PREFIX "/blocks"
  BASE ${CMAKE_SOURCE_DIR}/artwork/blocks
  FILES
    ${CMAKE_SOURCE_DIR}/artwork/blocks/block0_setup.png
    ${CMAKE_SOURCE_DIR}/artwork/blocks/block1_execute.png
    ${CMAKE_SOURCE_DIR}/artwork/blocks/block2_if.png
    ${CMAKE_SOURCE_DIR}/artwork/blocks/block3_ifelse.png
    ${CMAKE_SOURCE_DIR}/artwork/blocks/block4_while.png
    ${CMAKE_SOURCE_DIR}/artwork/blocks/toolbar_run.png
    ${CMAKE_SOURCE_DIR}/artwork/blocks/toolbar_stop.png
    ${CMAKE_SOURCE_DIR}/artwork/blocks/toolbar_showcode.png
    ${CMAKE_SOURCE_DIR}/artwork/blocks/toolbar_close.png
)
