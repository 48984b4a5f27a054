# CMake package of the Voyanta controller for integrators:
#
#   find_package(VoyantaCtrl 1.0 REQUIRED)
#   target_link_libraries(myhost PRIVATE VoyantaCtrl::voyanta_platform_headers)  # CAppControl.h, ...
#   # the plug-in itself: VoyantaCtrl::voyantaCtrl (libvoyantaCtrl.so), usually dlopen()ed
#
# Every platform stand-in is a target too (VoyantaCtrl::app-net, VoyantaCtrl::qor-net, ...);
# on a head unit the maker's libraries of the same sonames take their place.
include(CMakeFindDependencyMacro)
find_dependency(Qt5 5.15 COMPONENTS Core Qml)
include("${CMAKE_CURRENT_LIST_DIR}/VoyantaCtrlTargets.cmake")
