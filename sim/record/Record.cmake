# Recording and replaying sessions of voyanta-sim (--record, --replay): the
# controller's proxy, the record's format and its two ends. Included from
# sim/CMakeLists.txt.
target_sources(voyanta-sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ControllerProxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControllerProxy.h
  ${CMAKE_CURRENT_LIST_DIR}/SessionLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionLog.h
  ${CMAKE_CURRENT_LIST_DIR}/SessionRecorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionRecorder.h
  ${CMAKE_CURRENT_LIST_DIR}/SessionReplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionReplay.h)
# The recorder states its one cross-thread hand-over for ThreadSanitizer the
# way the plug-in's link does (a header of inline annotations only).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SessionRecorder.cpp PROPERTIES
  INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/voyantaCtrl)
