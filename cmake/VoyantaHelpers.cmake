# voyanta_platform_library(NAME SONAME_VERSION SOURCES... [LIBS ...])
# A stand-in for one platform component: a shared library named like the
# real one, with its soname, so that the plug-in links it by soname and the
# maker's library can replace it on a head unit.
function(voyanta_platform_library name soversion)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name}
    VERSION ${soversion}
    SOVERSION ${soversion})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/platform/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/voyanta/platform>)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  install(TARGETS ${name} EXPORT VoyantaCtrlTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()
