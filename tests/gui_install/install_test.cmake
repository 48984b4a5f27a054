# Run by CTest (gui.install): install, build a consumer against the package,
# run it, run the installed voyanta-sim's demo.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(f bin/voyanta-sim include/voyanta/platform/CAppControl.h include/voyanta/CVoyantaCtrl.h
          lib/cmake/VoyantaCtrl/VoyantaCtrlConfig.cmake lib/cmake/VoyantaCtrl/VoyantaCtrlConfigVersion.cmake
          libexec/voyanta/nettools/route libexec/voyanta/nettools/ifconfig)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(EXISTS ${prefix}/include/voyanta/platform/sim)
  message(FATAL_ERROR "the stand-ins' control headers are for tests only and must not be installed")
endif()
# Of the plug-in's own headers only the controller's and its export macro's
# are an interface.
file(GLOB _ctrl_headers RELATIVE ${prefix}/include/voyanta ${prefix}/include/voyanta/*.h)
if(NOT _ctrl_headers STREQUAL "CVoyantaCtrl.h;VoyantaExport.h")
  message(FATAL_ERROR "installed plug-in headers: ${_ctrl_headers}; only CVoyantaCtrl.h and VoyantaExport.h belong there")
endif()

# A host project of an integrator, built for the same target as the package
# (a cross build hands its toolchain file on and runs the programs under the
# target's emulator).
set(_toolchain)
if(TOOLCHAIN_FILE)
  set(_toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} ${_toolchain})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${EMULATOR} ${WORK_DIR}/consumer/voyanta-host-check)
if(NOT run_output MATCHES "CreateAppControl found")
  message(FATAL_ERROR "the consumer did not load the plug-in:\n${run_output}")
endif()

# The installed voyanta-sim, with nothing of the build tree: its plug-in
# beside it and its own installed stand-in network tools.
run(${CMAKE_COMMAND} -E env --unset=VOYANTA_PLUGIN --unset=VOYANTA_NET_TOOLS
    VOYANTA_NETTOOLS_STANDINS=${WORK_DIR}/no-such-folder
    ${EMULATOR} ${prefix}/bin/voyanta-sim --demo --shots ${WORK_DIR}/shots --root ${WORK_DIR}/root)
if(NOT run_output MATCHES "Demo finished")
  message(FATAL_ERROR "the installed demo did not finish:\n${run_output}")
endif()
file(GLOB shots ${WORK_DIR}/shots/*.png)
list(LENGTH shots count)
if(count LESS 10)
  message(FATAL_ERROR "the installed demo wrote ${count} screenshots")
endif()
message(STATUS "installed, consumer built and run, installed demo wrote ${count} screenshots")
