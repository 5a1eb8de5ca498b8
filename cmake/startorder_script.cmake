# cmake -DLIST=startorder.txt -DSCRIPT=out.ld -DCXX=compiler "-DFLAGS=link flags" -P startorder_script.cmake
# Writes ld.bfd's linker script for the program: the linker's own default script for the
# program's link flags (as `--verbose` prints it) with the listed functions' sections, in the
# list's order, at the start of the code. Lines of the list starting with '#' are comments.
# The compiler names a function's section .text.NAME; main and the static constructors go to
# .text.startup.NAME, and the rarely run part of a function split in two (NAME.cold) to
# .text.unlikely.NAME, and the copies of a function built for several processors (NAME.default,
# NAME.avx2 ..., chosen by NAME.resolver at the start) to .text.NAME.*. The processor check the
# resolvers call (the compiler's run-time library) and the C run-time start files' code (the
# entry point, the constructors' frame registration) come first.
get_filename_component(dir ${SCRIPT} DIRECTORY)
file(WRITE ${dir}/startorder_probe.cpp "int main() { return 0; }\n")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
execute_process(COMMAND ${CXX} ${flags} -Wl,--verbose startorder_probe.cpp -o startorder_probe
                WORKING_DIRECTORY ${dir} OUTPUT_VARIABLE verbose ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed OR NOT verbose MATCHES "\n=+\n(.*)\n=+\n")
  message(FATAL_ERROR "The linker's default script could not be read: ${errors}")
endif()
set(default "${CMAKE_MATCH_1}")

file(STRINGS ${LIST} names REGEX "^[^#]")
set(body "    *libgcc.a:cpuinfo.o(.text .text.startup)\n    *crt*.o(.text)\n")
foreach(name ${names})
  string(STRIP "${name}" name)
  if(name MATCHES "^(.*)\\.cold$")
    string(APPEND body "    *(.text.unlikely.${CMAKE_MATCH_1})\n")
  elseif(name)
    string(APPEND body "    *(.text.${name} .text.startup.${name} .text.${name}.*)\n")
  endif()
endforeach()
string(REGEX REPLACE "(\n  \\.text +:\n  {\n)" "\\1${body}" script "${default}")
if(script STREQUAL default)
  message(FATAL_ERROR "The linker's default script has no code section where it was expected")
endif()
file(WRITE ${SCRIPT}.tmp "${script}\n")
file(COPY_FILE ${SCRIPT}.tmp ${SCRIPT} ONLY_IF_DIFFERENT)
file(REMOVE ${SCRIPT}.tmp ${dir}/startorder_probe.cpp ${dir}/startorder_probe)
