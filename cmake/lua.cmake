# The Lua runtime of the applications: Lua 5.3 with 32-bit integers and single-precision floats,
# LuaSocket's C cores and lua-cjson, compiled once into the static library lua53 with our
# settings and linked into the firmware. Their sources come from Debian's source packages,
# fetched once into the git-ignored .cache/ by cmake/fetch-debian-source.sh. The files used are
# copied into the build tree and our patches (cmake/patches/<package>/*.patch, in name order)
# are applied to the copies there; the cache stays as Debian ships it. Debian's binary Lua,
# socket and cjson libraries are never linked, and lua.c, luac.c, linit.c and liolib.c are not
# compiled: the firmware has its own library set and io library (SRC/lua).

set(ORVA_DEBSRC_DIR ${CMAKE_BINARY_DIR}/debsrc)

# orva_debian_source(PACKAGE VAR FILE...): the package's FILEs (relative to its unpacked
# folder) with our patches applied, in ${ORVA_DEBSRC_DIR}/PACKAGE, whose path goes to VAR.
# The copies are patched in a staging folder and replace the used ones only when they differ,
# so running CMake again recompiles nothing. A changed or added patch re-runs CMake.
function(orva_debian_source package var)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/cmake/fetch-debian-source.sh ${package}
                  OUTPUT_VARIABLE unpacked OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The Debian source package ${package} could not be fetched")
  endif()
  set(stage ${ORVA_DEBSRC_DIR}/${package}.stage)
  set(dest ${ORVA_DEBSRC_DIR}/${package})
  file(REMOVE_RECURSE ${stage})
  foreach(f ${ARGN})
    get_filename_component(dir ${f} DIRECTORY)
    file(COPY ${unpacked}/${f} DESTINATION ${stage}/${dir})
  endforeach()
  file(GLOB patches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/patches/${package}/*.patch)
  list(SORT patches)
  foreach(p ${patches})
    execute_process(COMMAND patch -p1 --batch --quiet --no-backup-if-mismatch -i ${p}
                    WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${p} does not apply to ${package} (${unpacked})")
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})
  foreach(f ${ARGN})
    get_filename_component(dir ${dest}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${stage}/${f} ${dest}/${f} ONLY_IF_DIFFERENT)
  endforeach()
  file(REMOVE_RECURSE ${stage})
  set(${var} ${dest} PARENT_SCOPE)
endfunction()

# --- Lua 5.3 ---------------------------------------------------------------------------------
set(LUA_VM_NAMES lapi lcode lctype ldebug ldo lfunc lgc llex lmem lobject lopcodes lparser lstate
    lstring ltable ltm lvm lzio)
set(LUA_LIB_NAMES lauxlib lbaselib lcorolib ldblib lmathlib loadlib loslib lstrlib ltablib lutf8lib)
set(LUA_HEADERS lapi lauxlib lcode lctype ldebug ldo lfunc lgc llex llimits lmem lobject lopcodes
    lparser lprefix lstate lstring ltable ltm lua luaconf lualib lundump lvm lzio)
set(files "")
foreach(name ${LUA_VM_NAMES} ${LUA_LIB_NAMES})
  list(APPEND files src/${name}.c)
endforeach()
foreach(name ${LUA_HEADERS})
  list(APPEND files src/${name}.h)
endforeach()
orva_debian_source(lua5.3 LUA_DIR ${files})

# The virtual machine with our 32-bit chunk format (SRC/lua/ldump.c, lundump.c): everything the
# chunk compiler tools/luachunk needs, and nothing that calls into the firmware.
set(LUA_VM_SOURCES ${CMAKE_SOURCE_DIR}/SRC/lua/ldump.c ${CMAKE_SOURCE_DIR}/SRC/lua/lundump.c)
foreach(name ${LUA_VM_NAMES})
  list(APPEND LUA_VM_SOURCES ${LUA_DIR}/src/${name}.c)
endforeach()
add_library(lua53_vm OBJECT ${LUA_VM_SOURCES})
# Every file that includes lua.h must see the same number types: luaconf.h (our patch) includes
# SRC/lua/luaport.h, which refuses to compile without LUA_32BITS.
target_compile_definitions(lua53_vm PUBLIC LUA_32BITS LUA_USE_POSIX)
target_include_directories(lua53_vm PUBLIC ${LUA_DIR}/src ${CMAKE_SOURCE_DIR}/SRC)
target_link_libraries(lua53_vm PUBLIC m)

# --- LuaSocket 3.1.0 and lua-cjson 2.1.0 -------------------------------------------------------
set(LUASOCKET_C luasocket timeout buffer io auxiliar compat options inet except select tcp udp
    usocket mime)
set(LUASOCKET_H luasocket timeout buffer io auxiliar compat options inet except select tcp udp
    usocket mime socket pierror)
# The Lua modules embedded as precompiled chunks (package.preload), with their chunk names.
set(LUASOCKET_LUA socket ftp http headers smtp tp url mbox mime ltn12)
set(files "")
foreach(name ${LUASOCKET_C})
  list(APPEND files src/${name}.c)
endforeach()
foreach(name ${LUASOCKET_H})
  list(APPEND files src/${name}.h)
endforeach()
foreach(name ${LUASOCKET_LUA})
  list(APPEND files src/${name}.lua)
endforeach()
orva_debian_source(luasocket LUASOCKET_DIR ${files})
orva_debian_source(lua-cjson CJSON_DIR lua_cjson.c strbuf.c strbuf.h fpconv.c fpconv.h)

# --- lua53: the runtime the firmware links ----------------------------------------------------
set(LUA53_SOURCES ${CJSON_DIR}/lua_cjson.c ${CJSON_DIR}/strbuf.c ${CJSON_DIR}/fpconv.c)
foreach(name ${LUA_LIB_NAMES})
  list(APPEND LUA53_SOURCES ${LUA_DIR}/src/${name}.c)
endforeach()
foreach(name ${LUASOCKET_C})
  list(APPEND LUA53_SOURCES ${LUASOCKET_DIR}/src/${name}.c)
endforeach()
add_library(lua53 STATIC ${LUA53_SOURCES})
# The virtual machine's objects join the library; its definitions and includes pass on.
target_link_libraries(lua53 PUBLIC lua53_vm)
target_include_directories(lua53 PRIVATE ${LUASOCKET_DIR}/src ${CJSON_DIR})
# Third-party sources keep their own style and warnings (real findings are patched); our
# chunk reader and writer get the project's warnings.
target_compile_options(lua53 PRIVATE -w)
set_source_files_properties(${LUA_VM_SOURCES} PROPERTIES COMPILE_OPTIONS -w)
set_source_files_properties(${CMAKE_SOURCE_DIR}/SRC/lua/ldump.c ${CMAKE_SOURCE_DIR}/SRC/lua/lundump.c
                            PROPERTIES COMPILE_OPTIONS "${ORVA_WARNINGS}")
# The library calls back into the firmware (SRC/lua/luaport.cpp: printed text, the large-buffer
# heap of the json module): the two static libraries name each other, so every link line
# repeats them as needed.
target_link_libraries(lua53 INTERFACE firmware)
orva_optimise_under_sanitizers(lua53 lua53_vm)

# --- the embedded modules -----------------------------------------------------------------------
# tools/luachunk compiles LuaSocket's Lua modules and our mobdebug.lua with the same virtual
# machine into precompiled chunks, written as byte arrays (luasocketscripts.h/.cpp) that the
# firmware's package.preload loaders load.
add_executable(luachunk ${CMAKE_SOURCE_DIR}/tools/luachunk.c)
target_link_libraries(luachunk PRIVATE lua53_vm)
target_compile_options(luachunk PRIVATE ${ORVA_WARNINGS})
# Under an area folder of its own, so that the firmware includes "lua/luasocketscripts.h".
set(ORVA_LUA_GEN_DIR ${CMAKE_BINARY_DIR}/generated/lua/lua)
file(MAKE_DIRECTORY ${ORVA_LUA_GEN_DIR})
set(chunks "")
set(chunk_files "")
# symbol, chunk name, file
foreach(name socket mime ltn12)
  list(APPEND chunks chunk_${name} ${name}.lua ${LUASOCKET_DIR}/src/${name}.lua)
endforeach()
foreach(name ftp http headers smtp tp url mbox)
  list(APPEND chunks chunk_socket_${name} socket/${name}.lua ${LUASOCKET_DIR}/src/${name}.lua)
endforeach()
list(APPEND chunks chunk_mobdebug mobdebug.lua ${CMAKE_SOURCE_DIR}/SRC/lua/mobdebug.lua)
foreach(name ${LUASOCKET_LUA})
  list(APPEND chunk_files ${LUASOCKET_DIR}/src/${name}.lua)
endforeach()
add_custom_command(
  OUTPUT ${ORVA_LUA_GEN_DIR}/luasocketscripts.h ${ORVA_LUA_GEN_DIR}/luasocketscripts.cpp
  COMMAND luachunk ${ORVA_LUA_GEN_DIR}/luasocketscripts ${chunks}
  DEPENDS luachunk ${chunk_files} ${CMAKE_SOURCE_DIR}/SRC/lua/mobdebug.lua
  COMMENT "Compiling the embedded Lua modules")
target_sources(firmware PRIVATE ${ORVA_LUA_GEN_DIR}/luasocketscripts.cpp)
target_include_directories(firmware PRIVATE ${CMAKE_BINARY_DIR}/generated/lua)
target_link_libraries(firmware PUBLIC lua53)
