# The shared part of cmake/toolchain-<arch>.cmake: Debian's cross compilers for
# VOYANTA_TARGET_TRIPLET, the target's libraries from multiarch folders of this
# machine (/usr/lib/<triplet>), and qemu-user as CMAKE_CROSSCOMPILING_EMULATOR.
# CMake prefixes the emulator to tests that name their target; build-time
# steps that run a built program add it themselves (sim/types/Types.cmake).
# moc, rcc and lrelease are the host's: the target's Qt CMake files name
# /usr/lib/qt5/bin, which qtbase5-dev-tools fills with host programs.
if(NOT VOYANTA_TARGET_TRIPLET)
  message(FATAL_ERROR "VoyantaCross.cmake is included by a toolchain file that sets VOYANTA_TARGET_TRIPLET")
endif()
set(CMAKE_C_COMPILER ${VOYANTA_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VOYANTA_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VOYANTA_TARGET_TRIPLET})
set(PKG_CONFIG_EXECUTABLE ${VOYANTA_TARGET_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config of the target")
# The target's dynamic loader and libraries lie in this machine's multiarch
# folders, where qemu-user finds them without a sysroot of its own.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(_voyanta_qemu qemu-aarch64)
else()
  set(_voyanta_qemu qemu-arm)
endif()
find_program(VOYANTA_QEMU ${_voyanta_qemu} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VOYANTA_QEMU})
