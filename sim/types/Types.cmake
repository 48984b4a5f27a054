# voyanta-qmltypes and what it writes at every build: the QML tools' type
# file of the controller (<build>/qml/Voyanta/plugins.qmltypes, qmldir) and
# docs/qml-surface.md with its reference part made from the built plug-in
# (<build>/docs/qml-surface.md; tests/qmltypes fails while the committed
# file differs, the target voyanta-qml-docs copies it over). Included from
# sim/CMakeLists.txt.
add_executable(voyanta-qmltypes
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QmlSurfaceWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QmlSurfaceWriter.h
  ${CMAKE_CURRENT_LIST_DIR}/../PluginHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../PluginHost.h)
target_include_directories(voyanta-qmltypes PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(voyanta-qmltypes PRIVATE Qt5::Core Qt5::Qml ${CMAKE_DL_LIBS} voyanta_platform_headers)

set(VOYANTA_QMLTYPES_DIR ${CMAKE_BINARY_DIR}/qml/Voyanta)
set(VOYANTA_QML_DOCS_SOURCE ${CMAKE_SOURCE_DIR}/docs/qml-surface.md)
set(VOYANTA_QML_DOCS_BUILT ${CMAKE_BINARY_DIR}/docs/qml-surface.md)
add_custom_command(
  OUTPUT ${VOYANTA_QMLTYPES_DIR}/plugins.qmltypes ${VOYANTA_QMLTYPES_DIR}/qmldir ${VOYANTA_QML_DOCS_BUILT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/docs
  # The plug-in runs its network commands through the stand-in tools only;
  # a cross build runs the generator under the target's emulator.
  COMMAND ${CMAKE_COMMAND} -E env "VOYANTA_NET_TOOLS=${CMAKE_BINARY_DIR}/nettools"
          "PATH=${CMAKE_BINARY_DIR}/nettools:$ENV{PATH}" "QT_QPA_PLATFORM=offscreen"
          ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:voyanta-qmltypes> --plugin $<TARGET_FILE:voyantaCtrl> --out ${VOYANTA_QMLTYPES_DIR}
          --docs ${VOYANTA_QML_DOCS_SOURCE} --docs-out ${VOYANTA_QML_DOCS_BUILT}
  DEPENDS voyanta-qmltypes voyantaCtrl ${VOYANTA_QML_DOCS_SOURCE}
  COMMENT "Describing the controller's QML surface (plugins.qmltypes, docs/qml-surface.md)"
  VERBATIM)
add_custom_target(voyanta-qml-types ALL
  DEPENDS ${VOYANTA_QMLTYPES_DIR}/plugins.qmltypes ${VOYANTA_QMLTYPES_DIR}/qmldir ${VOYANTA_QML_DOCS_BUILT})
# Not part of ALL: writes into the source tree.
add_custom_target(voyanta-qml-docs
  COMMAND ${CMAKE_COMMAND} -E copy ${VOYANTA_QML_DOCS_BUILT} ${VOYANTA_QML_DOCS_SOURCE}
  DEPENDS voyanta-qml-types
  COMMENT "docs/qml-surface.md from the built plug-in"
  VERBATIM)
# Every stand-in the plug-in loads, and the stand-in network tools, exist
# before it runs.
add_dependencies(voyanta-qml-types ${VOYANTA_CTRL_PLATFORM_LIBS} voyanta-nettool-ifconfig voyanta-nettool-route)
install(FILES ${VOYANTA_QMLTYPES_DIR}/plugins.qmltypes ${VOYANTA_QMLTYPES_DIR}/qmldir
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/qml/Voyanta)
