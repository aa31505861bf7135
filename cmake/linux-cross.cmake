# The part shared by the Linux cross toolchains: the including file sets
# ALIASCONV_CROSS_TRIPLET (the GNU triplet), CMAKE_SYSTEM_PROCESSOR and
# ALIASCONV_QEMU_PROGRAM (the user-mode emulator that runs the tests).
set(CMAKE_SYSTEM_NAME Linux)

find_program(ALIASCONV_CROSS_CXX ${ALIASCONV_CROSS_TRIPLET}-g++)
if(NOT ALIASCONV_CROSS_CXX)
  message(FATAL_ERROR "${ALIASCONV_CROSS_TRIPLET}-g++ not found (Debian: g++-${ALIASCONV_CROSS_TRIPLET})")
endif()
# GoogleTest's project enables C as well.
set(CMAKE_C_COMPILER ${ALIASCONV_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ALIASCONV_CROSS_TRIPLET}-g++)

# The target's C library, and its libacl and libattr as tools/cross-libs
# unpacked them.
set(CMAKE_FIND_ROOT_PATH /usr/${ALIASCONV_CROSS_TRIPLET}
  ${CMAKE_CURRENT_LIST_DIR}/../build-cross-libs/${ALIASCONV_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ALIASCONV_QEMU ${ALIASCONV_QEMU_PROGRAM})
if(NOT ALIASCONV_QEMU)
  message(FATAL_ERROR "${ALIASCONV_QEMU_PROGRAM} not found (Debian: qemu-user-static)")
endif()
# The programs are static; the test programs are not (GoogleTest's
# streaming listener would draw glibc's warnings for static name lookups), so
# qemu finds the target's dynamic loader and libraries in the cross root.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ALIASCONV_QEMU} -L /usr/${ALIASCONV_CROSS_TRIPLET})
