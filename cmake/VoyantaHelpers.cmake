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

# voyanta_check_listed(DIR GLOBS LISTED...)
# The build names its sources, parts and suites one by one. This stops the
# configuration when DIR holds a file (or, for the glob "*/", a folder with a
# CMakeLists.txt) that matches GLOBS but is not LISTED, so that nothing lies in
# the tree unbuilt, and when a LISTED entry is missing.
function(voyanta_check_listed dir globs)
  set(_listed ${ARGN})
  set(_found)
  foreach(_glob IN LISTS globs)
    if(_glob STREQUAL "*/")
      file(GLOB _entries LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
      foreach(_entry IN LISTS _entries)
        if(IS_DIRECTORY ${dir}/${_entry} AND EXISTS ${dir}/${_entry}/CMakeLists.txt)
          list(APPEND _found ${_entry})
        endif()
      endforeach()
    else()
      file(GLOB _entries RELATIVE ${dir} ${dir}/${_glob})
      list(APPEND _found ${_entries})
    endif()
  endforeach()
  foreach(_entry IN LISTS _found)
    if(NOT _entry IN_LIST _listed)
      message(FATAL_ERROR "${dir}/${_entry} is not listed in ${CMAKE_CURRENT_LIST_FILE}: list it or remove it")
    endif()
  endforeach()
  foreach(_entry IN LISTS _listed)
    if(NOT EXISTS ${dir}/${_entry})
      message(FATAL_ERROR "${dir}/${_entry}, listed in ${CMAKE_CURRENT_LIST_FILE}, does not exist")
    endif()
  endforeach()
endfunction()
