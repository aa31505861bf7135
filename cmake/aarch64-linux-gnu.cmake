# Cross-compiles for 64-bit ARM Linux (Debian: g++-aarch64-linux-gnu) and
# runs the tests under qemu (Debian: qemu-user-static).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ALIASCONV_CROSS_TRIPLET aarch64-linux-gnu)
set(ALIASCONV_QEMU_PROGRAM qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
