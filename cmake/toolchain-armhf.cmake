# Cross build for armhf head units (Debian multiarch): the target's compilers,
# libraries and pkg-config files, the host's moc, rcc and lrelease, and the
# programs of the build run under qemu-arm (tests and build-time steps alike).
# Used by scripts/build --arch armhf.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VOYANTA_TARGET_TRIPLET arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/VoyantaCross.cmake)
