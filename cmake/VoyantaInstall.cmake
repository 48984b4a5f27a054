# Installation for integrators: the plug-in, its headers, the platform
# headers, the stand-ins (added to the export set by voyanta_platform_library)
# and voyanta-sim, with the CMake package VoyantaCtrl.
include(CMakePackageConfigHelpers)

set(VOYANTA_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VoyantaCtrl)

# The plug-in's interface names the platform headers' target.
install(TARGETS voyanta_platform_headers EXPORT VoyantaCtrlTargets)

# The controller's header, where the plug-in's installed interface points
# (include/voyanta). The other headers of the plug-in are its internals.
install(FILES ${CMAKE_SOURCE_DIR}/voyantaCtrl/CVoyantaCtrl.h ${CMAKE_SOURCE_DIR}/voyantaCtrl/VoyantaExport.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/voyanta)

install(EXPORT VoyantaCtrlTargets
  NAMESPACE VoyantaCtrl::
  DESTINATION ${VOYANTA_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VoyantaCtrlConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/VoyantaCtrlConfig.cmake
              ${CMAKE_BINARY_DIR}/VoyantaCtrlConfigVersion.cmake
  DESTINATION ${VOYANTA_CMAKE_PACKAGE_DIR})

# voyanta-sim's stand-in network tools: an installed voyanta-sim finds them
# here, so that a desktop run never reaches the machine's own ifconfig/route.
install(TARGETS voyanta-nettool-ifconfig voyanta-nettool-route
  RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/voyanta/nettools)
