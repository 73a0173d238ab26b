# Shared part of the ARM toolchain files: Debian's cross compiler for PD_TARGET_TRIPLET, the
# target's libraries from a Debian sysroot (made by scripts/install-cross-deps.sh), and
# qemu-user to run the target's programs (tests, test discovery) on the build machine.
# The including file sets PD_TARGET_TRIPLET, PD_TARGET_ARCH, PD_QEMU and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Linux)

# The sysroot: -DPD_SYSROOT=..., else $PD_SYSROOT, else build/sysroots/<arch> in this tree.
if(NOT PD_SYSROOT)
  if(DEFINED ENV{PD_SYSROOT})
    set(PD_SYSROOT "$ENV{PD_SYSROOT}")
  else()
    get_filename_component(PD_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/sysroots/${PD_TARGET_ARCH}" ABSOLUTE)
  endif()
endif()
if(NOT EXISTS "${PD_SYSROOT}/usr/lib/${PD_TARGET_TRIPLET}")
  message(FATAL_ERROR "No ${PD_TARGET_ARCH} sysroot at ${PD_SYSROOT}: run scripts/install-cross-deps.sh ${PD_TARGET_ARCH}")
endif()
# try_compile projects read the toolchain file again; hand them the same sysroot.
set(ENV{PD_SYSROOT} "${PD_SYSROOT}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PD_SYSROOT)

set(CMAKE_SYSROOT "${PD_SYSROOT}")
set(CMAKE_LIBRARY_ARCHITECTURE ${PD_TARGET_TRIPLET})
set(CMAKE_C_COMPILER ${PD_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PD_TARGET_TRIPLET}-g++)

# Shared libraries that the target's libraries need in turn are looked up in the sysroot.
set(PD_SYSROOT_LIBDIRS "${PD_SYSROOT}/usr/lib/${PD_TARGET_TRIPLET}:${PD_SYSROOT}/lib/${PD_TARGET_TRIPLET}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${PD_SYSROOT_LIBDIRS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${PD_SYSROOT_LIBDIRS}")

# Headers, libraries and packages from the sysroot only; programs (pkg-config, python3) from
# the build machine.
set(CMAKE_FIND_ROOT_PATH "${PD_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's .pc files and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} "${PD_SYSROOT}/usr/lib/${PD_TARGET_TRIPLET}/pkgconfig:${PD_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${PD_SYSROOT}")

# Target programs run under qemu-user, which takes the loader and libraries from the sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PD_QEMU} -L "${PD_SYSROOT}")
