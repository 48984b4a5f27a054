# Cross build for arm64 head units (Debian multiarch): the target's compilers,
# libraries and pkg-config files, the host's moc, rcc and lrelease, and the
# programs of the build run under qemu-aarch64 (tests and build-time steps alike).
# Used by scripts/build --arch arm64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VOYANTA_TARGET_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/VoyantaCross.cmake)
