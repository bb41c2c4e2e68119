# The window and the program's entry (included from this folder's CMakeLists.txt when
# QUILLON_BUILD_GUI is on).
find_package(Qt6 6.2 REQUIRED COMPONENTS Widgets)

# The window, as a library so that the GUI tests drive the very window the program shows.
add_library(quillon_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/main_window.h ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp)
target_link_libraries(quillon_window PUBLIC quillon_testbench quillon_widgets
                      PRIVATE $<BUILD_INTERFACE:quillon_options>)
# The caption shows the product version (major.minor).
target_compile_definitions(quillon_window PRIVATE
  QUILLON_PRODUCT_VERSION="${QUILLON_PRODUCT_VERSION}")

# The program's resources: its 32 x 32 icon and its version, which the toolkit layer's
# Application.Initialize installs as the window icon and the application version.
configure_file(${CMAKE_CURRENT_LIST_DIR}/resources/VERSIONINFO.in
               ${CMAKE_CURRENT_BINARY_DIR}/resources/VERSIONINFO @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/resources/VERSIONINFO
                            PROPERTIES QT_RESOURCE_ALIAS VERSIONINFO)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/resources/MAINICON.png
                            PROPERTIES QT_RESOURCE_ALIAS MAINICON)
qt_add_resources(quillon_window quillon_resources PREFIX /
  FILES ${CMAKE_CURRENT_LIST_DIR}/resources/MAINICON.png
        ${CMAKE_CURRENT_BINARY_DIR}/resources/VERSIONINFO)

add_executable(quillon ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(quillon PRIVATE quillon_window $<BUILD_INTERFACE:quillon_options>)

# cmake --install: the program, and a desktop entry with its icon so that it appears in a
# desktop's menu.
install(TARGETS quillon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/quillon.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/MAINICON.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME quillon.png)
