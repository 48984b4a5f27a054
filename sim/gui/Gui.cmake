# The window and the demo tour of voyanta-sim: the host side (sim/gui/), the
# head unit's screens (sim/qml/) and the tour script (sim/demo/), compiled in
# as Qt resources. Included from sim/CMakeLists.txt.
find_package(Qt5 5.15 REQUIRED COMPONENTS Quick)
target_sources(voyanta-sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GuiHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GuiHost.h
  ${CMAKE_CURRENT_LIST_DIR}/QmlScreens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QmlScreens.h
  ${CMAKE_CURRENT_LIST_DIR}/../qml/qml.qrc
  ${CMAKE_CURRENT_LIST_DIR}/../demo/demo.qrc)
