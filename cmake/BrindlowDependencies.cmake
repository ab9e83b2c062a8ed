# Finds Qt 5, Qwt 6.1 and zlib; a missing one stops the configure step naming the Debian package.

function(brindlow_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} was not found. On Debian 12 install it with: apt-get install ${package}")
  endif()
endfunction()

find_package(Qt5 5.15 QUIET COMPONENTS Core Gui Widgets)
brindlow_require(Qt5_FOUND "Qt 5.15 (Core, Gui, Widgets)" qtbase5-dev)
find_package(Qt5Svg 5.15 QUIET)
brindlow_require(Qt5Svg_FOUND "Qt 5 Svg" libqt5svg5-dev)
find_package(Qt5PrintSupport 5.15 QUIET)
brindlow_require(Qt5PrintSupport_FOUND "Qt 5 PrintSupport" qtbase5-dev)
find_package(Qt5Test 5.15 QUIET)
brindlow_require(Qt5Test_FOUND "Qt 5 Test" qtbase5-dev)

find_package(ZLIB QUIET)
brindlow_require(ZLIB_FOUND "zlib" zlib1g-dev)

# Debian ships Qwt without a CMake package: look for the header and the Qt 5 build of the library.
find_path(QWT_INCLUDE_DIR qwt_plot.h PATHS /usr/include/qwt /usr/include/qt5/qwt /usr/local/include/qwt)
find_library(QWT_LIBRARY NAMES qwt-qt5 qwt6-qt5 qwt)
if(QWT_INCLUDE_DIR AND QWT_LIBRARY)
  set(QWT_FOUND TRUE)
endif()
brindlow_require(QWT_FOUND "Qwt 6.1 for Qt 5" libqwt-qt5-dev)
if(NOT TARGET Qwt::Qwt)
  add_library(Qwt::Qwt UNKNOWN IMPORTED)
  set_target_properties(Qwt::Qwt PROPERTIES
    IMPORTED_LOCATION "${QWT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QWT_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "Qt5::Widgets;Qt5::Svg;Qt5::PrintSupport")
endif()
