# Real-mode DOS programs from Debian's own compiler: GCC's -m16 makes code
# for a 386 running in real mode, and ld links it into a flat .COM image at
# offset 100h (dos/com.ld).  Used by the `dos` preset.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_LINKER ld)
set(CMAKE_OBJCOPY objcopy)

# The root CMakeLists.txt builds only the DOS pieces when it sees this.
set(KIT_HOST DOS)

# -march=i386: without it GCC emits cmov, which DOSBox's CPU lacks.  No
# exceptions, RTTI, unwind tables or stack protector: the runtime in dos/
# supports none of them.  -mpreferred-stack-boundary=2: nothing here needs
# 16-byte stack alignment, and it costs stack and code.  Sections per
# function and object let the link drop what nothing calls.  -fno-ipa-sra:
# GCC's copies of functions with their parameters rearranged (the .isra
# clones) are made in each object that calls them and never merged, which
# cost TILEFIX.EXE 1 KiB of its segment.  -malign-data=abi: GCC would set
# arrays of 32 bytes or more on 32-byte boundaries for a vector unit the
# 386 has not, at the cost of the fill between them.  (Two more flags of
# the code are in the top CMakeLists.txt.)
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-stack-protector \
-fno-asynchronous-unwind-tables -Os -fno-ipa-sra -fno-threadsafe-statics -mpreferred-stack-boundary=2 \
-ffunction-sections -fdata-sections -malign-data=abi")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")
# Release would add -O3: the programs must fit one 64 KiB segment.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "Build type")
endif()

# The compiler check cannot link a program without the kit's runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The link: the objects and libraries in one group (the runtime and the host
# layer call each other), through the linker script, to an ELF file without
# what nothing calls, and a map, both in the target's object directory (the
# programs' folders hold programs only); then the flat image from the ELF.
# No libgcc: it is 32-bit protected-mode code.
set(KIT_DOS_LINKER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../dos/com.ld)
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_LINKER> -m elf_i386 -T ${KIT_DOS_LINKER_SCRIPT} --gc-sections --orphan-handling=error --no-warn-rwx-segments \
-Map=<OBJECT_DIR>/link.map <LINK_FLAGS> -o <OBJECT_DIR>/link.elf --start-group <OBJECTS> <LINK_LIBRARIES> --end-group"
    "${CMAKE_OBJCOPY} -O binary <OBJECT_DIR>/link.elf <TARGET>")
