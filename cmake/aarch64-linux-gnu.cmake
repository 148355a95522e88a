# Cross build for arm64 (aarch64) Linux, as Debian-based phones run it, with Debian's cross
# compilers and the :arm64 multiarch libraries (scripts/cross-arm64 installs both).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The multiarch folders: /usr/lib/aarch64-linux-gnu and its cmake/ and pkgconfig/.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")
# Tests and test discovery run the arm64 programs under user-mode emulation.
find_program(IRONWAKE_QEMU_AARCH64 qemu-aarch64-static)
if(IRONWAKE_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${IRONWAKE_QEMU_AARCH64})
endif()
