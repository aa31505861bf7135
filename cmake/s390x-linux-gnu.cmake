# Cross-compiles for IBM Z Linux, a big-endian 64-bit machine (Debian:
# g++-s390x-linux-gnu), and runs the tests under qemu (Debian:
# qemu-user-static).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ALIASCONV_CROSS_TRIPLET s390x-linux-gnu)
set(ALIASCONV_QEMU_PROGRAM qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
