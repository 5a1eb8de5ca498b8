# The program's start-up code placed together. The functions a start runs up to the main screen
# (cmake/startorder.txt, written by tools/startorder.py from a profile of a start) are scattered
# through ~2 MB of code; every first call into a new place faults in a 64 KB window of the file.
# Each function gets a section of its own, and the program's link puts the listed ones first, in
# one block: ld.bfd through a linker script generated from the list at build time, LLVM's
# linker through its symbol ordering file. A name the list has and the code no longer has is
# skipped, so a stale list costs only locality; the list is refreshed by running the tool again.

option(ORVA_START_ORDER "Place the functions a start runs together in the program" ON)
set(ORVA_START_ORDER_LIST ${CMAKE_SOURCE_DIR}/cmake/startorder.txt)

if(ORVA_START_ORDER)
  add_compile_options(-ffunction-sections)
endif()

# orva_start_order(TARGET BFD): link TARGET with the listed functions first; BFD tells whether
# the target is linked by ld.bfd (else LLVM's linker is assumed when ORVA_LLD found it).
function(orva_start_order target bfd)
  if(NOT ORVA_START_ORDER)
    return()
  endif()
  if(bfd)
    set(script ${CMAKE_BINARY_DIR}/startorder/startorder.ld)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/startorder)
    # The default script depends on the link's flags (position-independent, packed relocations).
    set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS} -fuse-ld=bfd -Wl,-z,pack-relative-relocs")
    add_custom_command(OUTPUT ${script}
                       COMMAND ${CMAKE_COMMAND} -DLIST=${ORVA_START_ORDER_LIST} -DSCRIPT=${script}
                               -DCXX=${CMAKE_CXX_COMPILER} "-DFLAGS=${flags}"
                               -P ${CMAKE_SOURCE_DIR}/cmake/startorder_script.cmake
                       DEPENDS ${ORVA_START_ORDER_LIST} ${CMAKE_SOURCE_DIR}/cmake/startorder_script.cmake
                       COMMENT "Writing the start-up code's linker script")
    add_custom_target(${target}_startorder DEPENDS ${script})
    add_dependencies(${target} ${target}_startorder)
    target_link_options(${target} PRIVATE "-Wl,-T,${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  elseif(ORVA_LLD AND ORVA_LLD_PROGRAM)
    target_link_options(${target} PRIVATE "-Wl,--symbol-ordering-file=${ORVA_START_ORDER_LIST}"
                        -Wl,--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ORVA_START_ORDER_LIST})
  endif()
endfunction()
